#pragma once
// Short fixed ids for tests: id(n) is the UUID whose last byte is n and the rest zero.

#include "qz/protocol/uuid.hpp"

#include <cstdint>

namespace qz::client::test {

inline qz::protocol::Uuid id(std::uint8_t n) {
    qz::protocol::Uuid u;
    u.bytes[15] = n;
    return u;
}

} // namespace qz::client::test
