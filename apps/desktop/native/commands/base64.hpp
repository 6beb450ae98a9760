#pragma once
// Standard Base64 with padding (raw bodies on the wire, exported workbooks).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::desktop {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Strict: the standard alphabet, length a multiple of 4, padding only at the end, no blanks.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

} // namespace qz::desktop
