#pragma once
// Small UTF-8 helpers for the client core's text rules (file names).

#include "qz/protocol/text.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace qz::client::detail::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t code_point; // kReplacement when not valid
    std::size_t length;  // bytes consumed, at least 1
    bool valid;
};

// Decodes the character starting at byte `at` (< s.size()). Overlong forms, surrogates and
// values above U+10FFFF are invalid; an invalid sequence consumes one byte.
inline Decoded decode(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80)
        return {b0, 1, true};
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {kReplacement, 1, false};
    }
    if (s.size() - at < len)
        return {kReplacement, 1, false};
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(at + i);
        if ((b & 0xC0) != 0x80)
            return {kReplacement, 1, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {kReplacement, 1, false};
    return {cp, len, true};
}

using protocol::text::append_utf8;
inline void append(std::string& out, char32_t cp) { append_utf8(out, cp); }

inline bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Start of the character that ends at byte `end` (0 < end <= s.size()) of valid UTF-8.
inline std::size_t previous_boundary(std::string_view s, std::size_t end) {
    std::size_t at = end - 1;
    while (at > 0 && is_continuation(s[at]))
        --at;
    return at;
}

// The longest prefix of valid UTF-8 `s` that is at most `max_bytes` long and ends on a
// character boundary.
inline std::string_view cut(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes)
        return s;
    std::size_t end = max_bytes;
    while (end > 0 && is_continuation(s[end]))
        --end;
    return s.substr(0, end);
}

} // namespace qz::client::detail::utf8
