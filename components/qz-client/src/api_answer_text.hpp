#pragma once
// Texts of unsealed error answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::client::detail {

// The body as UTF-8 text: a byte-order mark first, else the content type's charset when ICU
// knows the label, else UTF-8; malformed sequences replaced by U+FFFD.
std::string answer_text(std::string_view bytes, std::optional<std::string_view> content_type);

// The standard reason phrase of a status ("Not Found"); empty for a status without one.
std::string_view reason_phrase(std::uint16_t status);

} // namespace qz::client::detail
