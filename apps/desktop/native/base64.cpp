/*
 * Converts between bytes and Base64 text, three bytes to four characters at a time through a
 * 24-bit value. Decoding looks characters up in a table built at compile time and treats a padded
 * last group apart from the whole ones.
 */
#include "base64.hpp"

#include <array>

namespace qz::desktop::base64 {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Alphabet values are 0 to 63, so bit 7 is set only in this marker; decode's tests with 0x80 rely
// on that.
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kInvalid;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return t;
}

constexpr auto kTable = make_table();

} // namespace

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    // The length is a nonzero multiple of 4 here, so reading the last two characters stays in
    // range. For "TQ==" pad is 2 and the output size is 4 / 4 * 3 - 2 = 1.
    if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<std::uint8_t> out(text.size() / 4 * 3 - pad);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::uint8_t* to = out.data();
    // Whole groups: four characters, three bytes; one test of the or-ed table values finds any
    // character outside the alphabet (an '=' before the padding included).
    const std::size_t whole = pad == 0 ? text.size() : text.size() - 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        const std::uint8_t a = kTable[in[i]], b = kTable[in[i + 1]], c = kTable[in[i + 2]], d = kTable[in[i + 3]];
        if ((a | b | c | d) & 0x80) return std::nullopt;
        const std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
        *to++ = static_cast<std::uint8_t>(v >> 16);
        *to++ = static_cast<std::uint8_t>(v >> 8);
        *to++ = static_cast<std::uint8_t>(v);
    }
    if (pad == 0) return out;
    // The last group: 2 characters carry one byte (4 spare bits), 3 carry two (2 spare bits);
    // the spare bits must be zero, so each byte string has one text.
    const std::size_t i = whole;
    const std::uint8_t a = kTable[in[i]], b = kTable[in[i + 1]];
    // With two padding characters the third is '=', which the table marks invalid, so it is taken
    // as 0 instead of being looked up.
    const std::uint8_t c = pad == 1 ? kTable[in[i + 2]] : 0;
    if ((a | b | c) & 0x80) return std::nullopt;
    const std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6);
    // "TQ==" gives 19 and 16, so v is 0x4D0000 and yields the byte 0x4D. "TR==" gives v =
    // 0x4D1000, whose low 16 bits aren't zero, and is refused.
    if ((v & (pad == 2 ? 0xffffu : 0xffu)) != 0) return std::nullopt;
    *to++ = static_cast<std::uint8_t>(v >> 16);
    if (pad == 1) *to = static_cast<std::uint8_t>(v >> 8);
    return out;
}

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero, which keeps the spare bits zero as decode demands. The
        // single byte 0x4D becomes 19, 16 and two '=', that is "TQ==".
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

} // namespace qz::desktop::base64
