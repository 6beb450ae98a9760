#pragma once
// The compact writer's scalars: everything appends to one std::string buffer.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace qz::protocol::json {

// A JSON string: \" \\ \b \t \n \f \r, other bytes below 0x20 as \u00xx (lower-case hex),
// everything else (solidus, DEL, non-ASCII) unchanged.
void write_string(std::string& out, std::string_view s);

template <class I>
    requires std::is_integral_v<I>
void write_integer(std::string& out, I v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

inline void write_bool(std::string& out, bool b) {
    if (b)
        out.append("true", 4);
    else
        out.append("false", 5);
}
inline void write_null(std::string& out) { out.append("null", 4); }

// A double the way the reader describes it: shortest round-trip digits, never an exponent.
void write_double(std::string& out, double v);

} // namespace qz::protocol::json
