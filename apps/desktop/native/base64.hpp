#pragma once
// Base64 in the standard alphabet (RFC 4648 section 4), strict: what another program wrote for
// us to store or verify is decoded only when it is the one canonical text of its bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::desktop::base64 {

// Nothing unless `text` is canonical: length a multiple of 4, padding only as the final one or
// two characters and exactly as many as needed, the unused bits of the last character zero, no
// white space or any other character outside the alphabet.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

// Padded standard alphabet.
std::string encode(std::span<const std::uint8_t> bytes);

} // namespace qz::desktop::base64
