#include "qz/protocol/uuid.hpp"

#include <array>
#include <cstring>

namespace qz::protocol {

bool Uuid::is_nil() const {
    for (auto b : bytes)
        if (b != 0)
            return false;
    return true;
}

namespace {

// Two lower-case hex digits per byte value.
constexpr auto kHexPair = [] {
    constexpr char kHex[] = "0123456789abcdef";
    std::array<std::array<char, 2>, 256> t{};
    for (std::size_t b = 0; b < 256; ++b)
        t[b] = {kHex[b >> 4], kHex[b & 0xF]};
    return t;
}();

} // namespace

void append_uuid(std::string& out, const Uuid& id) {
    char buf[36];
    char* o = buf;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *o++ = '-';
        std::memcpy(o, kHexPair[id.bytes[i]].data(), 2);
        o += 2;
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
