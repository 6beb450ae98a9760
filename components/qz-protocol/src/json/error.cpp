/*
 * Turns JSON failures into readable text. The msg functions choose the wording and know nothing of
 * the position in the input; Error::to_string adds line and column when the error carries them.
 * integer, floating, string and boolean describe the value that was found, and their result can
 * serve as the found argument of invalid_type, which gives texts like: invalid type: integer `5`,
 * expected path string.
 */
#include "qz/protocol/json/error.hpp"
#include "qz/protocol/json/writer.hpp"

#include <cmath>

namespace qz::protocol::json {

std::string Error::to_string() const {
    if (!has_position())
        return message;
    std::string s = message;
    s.append(" at line ");
    write_integer(s, line);
    s.append(" column ");
    write_integer(s, column);
    return s;
}

namespace msg {

namespace {
// The total size is reserved first, so the appends don't reallocate. missing_field and
// duplicate_field pass an empty last piece.
std::string join(std::string_view a, std::string_view found, std::string_view b,
                 std::string_view expected) {
    std::string s;
    s.reserve(a.size() + found.size() + b.size() + expected.size());
    s.append(a).append(found).append(b).append(expected);
    return s;
}
} // namespace

std::string invalid_type(std::string_view found, std::string_view expected) {
    return join("invalid type: ", found, ", expected ", expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return join("invalid value: ", found, ", expected ", expected);
}

std::string invalid_length(std::size_t n, std::string_view expected) {
    std::string s = "invalid length ";
    write_integer(s, n);
    s.append(", expected ").append(expected);
    return s;
}

std::string missing_field(std::string_view key) {
    return join("missing field `", key, "`", "");
}

std::string duplicate_field(std::string_view key) {
    return join("duplicate field `", key, "`", "");
}

// names must hold at least count entries. One name gives: expected `a`; two give: expected `a` or
// `b`; three give: expected one of `a`, `b`, `c`.
std::string unknown_variant(std::string_view text, const std::string_view* names,
                            std::size_t count) {
    std::string s = "unknown variant `";
    s.append(text).append("`, expected ");
    if (count == 0) {
        // Starts the text again, because the one begun above already promises a list of names.
        s = "unknown variant `";
        s.append(text).append("`, there are no variants");
        return s;
    }
    if (count == 2) {
        s.append("`").append(names[0]).append("` or `").append(names[1]).append("`");
        return s;
    }
    if (count > 2)
        s.append("one of ");
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            s.append(", ");
        s.append("`").append(names[i]).append("`");
    }
    return s;
}

std::string elements_in_sequence(std::size_t n) {
    std::string s;
    write_integer(s, n);
    s.append(n == 1 ? " element in sequence" : " elements in sequence");
    return s;
}

std::string with_elements(std::string_view expecting, std::size_t n) {
    std::string s(expecting);
    s.append(" with ");
    write_integer(s, n);
    s.append(n == 1 ? " element" : " elements");
    return s;
}

std::string integer(std::uint64_t v) {
    std::string s = "integer `";
    write_integer(s, v);
    s.push_back('`');
    return s;
}

std::string integer(std::int64_t v) {
    std::string s = "integer `";
    write_integer(s, v);
    s.push_back('`');
    return s;
}

std::string floating(double v) {
    std::string s = "floating point `";
    const std::size_t at = s.size();
    write_double(s, v);
    // A finite value written without a point gets .0 added, so that 3 shows as `3.0` and can't be
    // mistaken for an integer. Infinities and NaN stay as write_double gives them.
    if (std::isfinite(v) && s.find('.', at) == std::string::npos)
        s.append(".0");
    s.push_back('`');
    return s;
}

// The text in double quotes, escaped the way a debugging print shows it.
std::string string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "string \"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            s.append("\\\"");
            break;
        case '\\':
            s.append("\\\\");
            break;
        case '\n':
            s.append("\\n");
            break;
        case '\r':
            s.append("\\r");
            break;
        case '\t':
            s.append("\\t");
            break;
        case 0:
            s.append("\\0");
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                s.append("\\u{");
                if (c >= 0x10)
                    s.push_back(kHex[c >> 4]);
                s.push_back(kHex[c & 0xF]);
                s.push_back('}');
            } else {
                // Bytes from 0x80 up also land here unchanged, so multi-byte UTF-8 characters stay
                // whole.
                s.push_back(ch);
            }
        }
    }
    s.push_back('"');
    return s;
}

std::string boolean(bool b) { return b ? "boolean `true`" : "boolean `false`"; }

} // namespace msg

} // namespace qz::protocol::json
