/*
 * Tells whether a UUID is all zeros, and returns its 36-character text built by append_uuid.
 */
#include "qz/protocol/uuid.hpp"

namespace qz::protocol {

bool Uuid::is_nil() const {
    for (auto b : bytes)
        if (b != 0)
            return false;
    return true;
}

std::string to_string(const Uuid& id) {
    std::string s;
    s.reserve(36);
    append_uuid(s, id);
    return s;
}

} // namespace qz::protocol
