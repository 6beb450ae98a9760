#pragma once
// The one error of the JSON engine: a message, with the line and column where a text or byte
// reader stood when it found the fault. Reads from captured values and parsed documents give
// the message alone.

#include "qz/protocol/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::protocol::json {

struct Error {
    std::string message;
    std::uint32_t line = 0;   // counted from 1; 0 = no position
    std::uint32_t column = 0; // bytes within the line

    bool has_position() const noexcept { return line != 0; }
    // "msg at line L column C", or the message alone.
    std::string to_string() const;
    std::string what() const { return to_string(); }
    bool operator==(const Error&) const = default;
};

using Status = Result<void, Error>;

inline Unexpected<Error> fail(std::string message) { return unexpected(Error{std::move(message)}); }

// The record layer's message templates, shared by every input.
namespace msg {
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected one of `a`, `b`" ("`a` or `b`", "`a`").
std::string unknown_variant(std::string_view text, const std::string_view* names, std::size_t count);
// "{n} elements in sequence" / "1 element in sequence".
std::string elements_in_sequence(std::size_t n);
// "struct X with N elements" from "struct X".
std::string with_elements(std::string_view expecting, std::size_t n);
// Value descriptions: "integer `5`", "floating point `1.0`", "string \"x\"", "boolean `true`".
std::string integer(std::uint64_t v);
std::string integer(std::int64_t v);
std::string floating(double v);
std::string string(std::string_view s);
std::string boolean(bool b);
} // namespace msg

} // namespace qz::protocol::json
