/*
 * Appends quoted strings and plain decimal doubles to the end of a caller's buffer, leaving
 * earlier content in place. Strings are copied in runs between the bytes that need an escape, and
 * doubles are rebuilt from their scientific form so that no exponent appears in the output.
 */
#include "qz/protocol/json/writer.hpp"

#include "plain_run.hpp"

#include <cmath>
#include <cstring>

namespace qz::protocol::json {

namespace {

// 0: written as is; 'u': \u00xx; else the letter of the short escape.
constexpr auto kEscape = [] {
    struct Table {
        char v[256];
    } t{};
    for (int c = 0; c < 0x20; ++c)
        t.v[c] = 'u';
    t.v[0x08] = 'b';
    t.v[0x09] = 't';
    t.v[0x0A] = 'n';
    t.v[0x0C] = 'f';
    t.v[0x0D] = 'r';
    t.v[0x22] = '"';
    t.v[0x5C] = '\\';
    return t;
}();

} // namespace

void write_string(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char* p = s.data();
    const char* end = p + s.size();
    if (out.capacity() - out.size() < s.size() + 2) // room for the common case: no escapes
        out.reserve(out.size() + s.size() + 2);
    out.push_back('"');
    for (;;) {
        const char* run = p;
        // Stops at the end or at a byte to escape. Its stopping bytes must each have an entry in
        // kEscape, because the code below writes an escape without checking for 0.
        p = detail::skip_plain<false>(p, end);
        out.append(run, p);
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        const char e = kEscape.v[c];
        if (e == 'u') {
            const char buf[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(buf, 6);
        } else {
            const char buf[2] = {'\\', e};
            out.append(buf, 2);
        }
    }
    out.push_back('"');
}

void write_double(std::string& out, double v) {
    if (std::isnan(v)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(v)) {
        out.append(v < 0 ? "-inf" : "inf");
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // well within 64 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    // sci is "[-]d[.ddd]e±XX"
    bool neg = false;
    if (sci.front() == '-') {
        neg = true;
        sci.remove_prefix(1);
    }
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    const int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
    if (neg)
        out.push_back('-');
    const int nd = static_cast<int>(digits.size());
    // With nd digits and exponent exp, the point falls after digit exp + 1. 1200 is "1.2e+03":
    // digits 12, two zeros appended. 1234.5 is "1.2345e+03": split after four digits. 0.00015 is
    // "1.5e-04": "0.", three zeros, then 15.
    if (exp >= nd - 1) {
        out.append(digits);
        out.append(static_cast<std::size_t>(exp - (nd - 1)), '0');
    } else if (exp >= 0) {
        out.append(digits, 0, static_cast<std::size_t>(exp + 1));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(exp + 1));
    } else {
        out.append("0.");
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out.append(digits);
    }
}

} // namespace qz::protocol::json
