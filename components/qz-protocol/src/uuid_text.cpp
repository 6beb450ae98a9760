#include "qz/protocol/uuid.hpp"

namespace qz::protocol {

bool Uuid::is_nil() const {
    for (auto b : bytes)
        if (b != 0)
            return false;
    return true;
}

void append_uuid(std::string& out, const Uuid& id) {
    static constexpr char kHex[] = "0123456789abcdef";
    char buf[36];
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            buf[o++] = '-';
        buf[o++] = kHex[id.bytes[i] >> 4];
        buf[o++] = kHex[id.bytes[i] & 0xF];
    }
    out.append(buf, sizeof buf);
}

std::string to_string(const Uuid& id) {
    std::string s;
    s.reserve(36);
    append_uuid(s, id);
    return s;
}

} // namespace qz::protocol
