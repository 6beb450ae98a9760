#pragma once
// UUIDs: every identifier of the system. Written as 36 lower-case hyphenated characters.

#include "qz/protocol/result.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qz::protocol {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    auto operator<=>(const Uuid&) const = default;
    bool is_nil() const;
};

// Appends the lower-case hyphenated form (36 characters).
void append_uuid(std::string& out, const Uuid& id);
std::string to_string(const Uuid& id);

// Reads the hyphenated, plain 32-digit, braced and urn:uuid: forms (hex digits in either case).
// The error is the parser's reason alone, e.g. "invalid length: found 35"; readers of records
// put "UUID parsing failed: " in front.
Result<Uuid, std::string> parse_uuid(std::string_view text);

// Random version-4 UUID from the OS random source.
Uuid uuid_v4();
// Version-7 UUID: the current Unix time in milliseconds, then random bits.
Uuid uuid_v7();

} // namespace qz::protocol

template <> struct std::hash<qz::protocol::Uuid> {
    std::size_t operator()(const qz::protocol::Uuid& id) const noexcept {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        for (int i = 0; i < 8; ++i) {
            a = (a << 8) | id.bytes[i];
            b = (b << 8) | id.bytes[8 + i];
        }
        return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ULL));
    }
};
