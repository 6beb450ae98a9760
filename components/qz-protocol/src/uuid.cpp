/*
 * Reads a UUID from bare 32-digit, hyphenated, braced or urn:uuid: text and writes one in
 * lower-case hyphenated form. The length of the text picks the reader, and the readers rely on
 * that length to stay within bounds. A reader reports only success or failure; after a failure a
 * second pass over the same text works out the message. Two lookup tables, one for each direction,
 * convert the digits.
 */
#include "qz/protocol/uuid.hpp"

#include "qz/protocol/text.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace qz::protocol {

namespace {

// Digit values by byte, 0xFF for anything that is no hexadecimal digit.
constexpr auto kHexValue = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const int h = text::hex_value(c);
        t[static_cast<std::size_t>(c)] = h < 0 ? 0xFF : static_cast<std::uint8_t>(h);
    }
    return t;
}();

int hex_digit(char c) {
    // The cast keeps bytes from 0x80 up from turning into negative indexes where char is signed.
    const std::uint8_t h = kHexValue[static_cast<unsigned char>(c)];
    return h == 0xFF ? -1 : h;
}

// The hyphenated form, read and written: the first digit of each byte's pair, the hyphens at
// 8, 13, 18 and 23.
constexpr std::array<std::uint8_t, 16> kPairAt = {0,  2,  4,  6,  9,  11, 14, 16,
                                                  19, 21, 24, 26, 28, 30, 32, 34};

// Needs 36 characters, which the caller has checked, as the indexes run to 35. Valid digits are at
// most 0x0F, so OR-ing them leaves the high half of `bad` clear while one 0xFF sets it; a single
// test after the loop covers all 32 digits. `out` has been overwritten even when this returns
// false.
bool parse_hyphenated(std::string_view s, Uuid& out) {
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::uint8_t bad = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t hi = kHexValue[p[kPairAt[i]]];
        const std::uint8_t lo = kHexValue[p[kPairAt[i] + 1]];
        bad |= hi | lo;
        out.bytes[i] = static_cast<std::uint8_t>((hi << 4) | (lo & 0xF));
    }
    return (bad & 0xF0) == 0;
}

bool has_urn_prefix(std::string_view s) {
    constexpr std::string_view kUrn = "urn:uuid:";
    if (s.size() < kUrn.size())
        return false;
    for (std::size_t i = 0; i < kUrn.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kUrn[i])
            return false;
    }
    return true;
}

// 32 hex digits, with hyphens after the 8th, 12th, 16th and 20th when `hyphens`.
bool parse_digits(std::string_view s, bool hyphens, Uuid& out) {
    // Counts digits, not characters, so skipped hyphens do not shift the output. Callers pass 32
    // characters, or 36 with four skipped, which keeps the byte index at 31 / 2 = 15 or below.
    int nibble = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (hyphens && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (s[i] != '-')
                return false;
            continue;
        }
        const int h = hex_digit(s[i]);
        if (h < 0)
            return false;
        auto& b = out.bytes[static_cast<std::size_t>(nibble / 2)];
        // The high digit replaces the byte and the low one is merged in: "a5" gives 0xA0, then
        // 0xA5.
        b = static_cast<std::uint8_t>(nibble % 2 == 0 ? h << 4 : b | h);
        ++nibble;
    }
    return nibble == 32;
}

std::string number(std::size_t n) { return std::to_string(n); }

// Why `input` is no UUID: the first offending character, else the shape of its groups.
std::string reason(std::string_view input) {
    std::string_view body = input;
    std::size_t offset = 0;
    bool simple = true;
    // The size test comes first because front() and back() need a non-empty text.
    if (input.size() >= 2 && input.front() == '{' && input.back() == '}') {
        body = input.substr(1, input.size() - 2);
        offset = 1;
        simple = false;
    } else if (has_urn_prefix(input)) {
        body = input.substr(9);
        offset = 9;
        simple = false;
    }
    std::size_t hyphens = 0;
    std::size_t bounds[4] = {};
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == '-') {
            // Hyphens past the fourth have no slot but still count towards the number of groups.
            if (hyphens < 4)
                bounds[hyphens] = i;
            ++hyphens;
            continue;
        }
        if (hex_digit(body[i]) >= 0)
            continue;
        // The UTF-8 lead byte gives the length, so the message quotes a whole character; substr
        // clips it at the end of the body.
        std::size_t len = 1;
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        const std::string ch(body.substr(i, len));
        // Positions are 1-based in the whole input: in "{z}" the z has i = 0 and offset = 1, so it
        // is reported at 2.
        return "invalid character: found `" + ch + "` at " + number(i + offset + 1);
    }
    if (hyphens == 0 && simple)
        return "invalid length: found " + number(input.size());
    if (hyphens != 4)
        return "invalid group count: expected 5, found " + number(hyphens + 1);
    constexpr std::size_t kStarts[5] = {0, 9, 14, 19, 24};
    constexpr std::size_t kLengths[5] = {8, 4, 4, 4, 12};
    // Groups before g have matched, so bounds[g] is at least kStarts[g] and the subtraction cannot
    // wrap. A first group of 7 digits has its hyphen at 7, not 8, and reports 7 - 0 = 7.
    for (std::size_t g = 0; g < 4; ++g) {
        if (bounds[g] != kStarts[g + 1] - 1)
            return "invalid group length in group " + number(g) + ": expected " +
                   number(kLengths[g]) + ", found " + number(bounds[g] - kStarts[g]);
    }
    return "invalid group length in group 4: expected 12, found " +
           number(body.size() - kStarts[4]);
}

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
    buf[8] = buf[13] = buf[18] = buf[23] = '-';
    for (std::size_t i = 0; i < 16; ++i)
        std::memcpy(buf + kPairAt[i], kHexPair[id.bytes[i]].data(), 2);
    out.append(buf, sizeof buf);
}

Result<Uuid, std::string> parse_uuid(std::string_view text) {
    Uuid id;
    bool ok = false;
    if (text.size() == 36)
        ok = parse_hyphenated(text, id);
    else if (text.size() == 32)
        ok = parse_digits(text, false, id);
    else if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        ok = parse_digits(text.substr(1, 36), true, id);
    else if (text.size() == 45 && has_urn_prefix(text))
        ok = parse_digits(text.substr(9), true, id);
    if (ok)
        return id;
    return unexpected(reason(text));
}

} // namespace qz::protocol
