#pragma once
// Text checks for tests, written apart from the code under test so they can judge it.

#include <cstddef>
#include <string_view>

namespace qz::test {

// Structural UTF-8 check: lead bytes and continuation bytes in the right places.
inline bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t len = b < 0x80           ? 1
                                : (b >> 5) == 0x06 ? 2
                                : (b >> 4) == 0x0E ? 3
                                : (b >> 3) == 0x1E ? 4
                                                   : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

} // namespace qz::test
