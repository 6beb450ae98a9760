#pragma once
// Rich cards below a message's text. An embed has no required key at all: {} and [] are the
// empty embed.

#include "qz/protocol/json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::protocol {

struct EmbedField {
    std::string name;
    std::string value;
    bool inline_ = false; // "inline" is a C++ keyword

    bool operator==(const EmbedField&) const = default;
};
QZ_JSON_RECORD(EmbedField, "EmbedField",
               QZ_FIELD(name, "name", required),
               QZ_FIELD(value, "value", required),
               QZ_FIELD(inline_, "inline", defaulted));

struct Embed {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> url;
    std::optional<std::uint32_t> color; // 0xRRGGBB
    std::optional<std::string> author_name;
    std::vector<EmbedField> fields;
    std::optional<std::string> footer;
    std::optional<std::string> image_url;
    std::optional<std::string> timestamp; // plain text, never parsed: written back as read

    bool operator==(const Embed&) const = default;
};
QZ_JSON_RECORD(Embed, "Embed",
               QZ_FIELD(title, "title", optional_default_none),
               QZ_FIELD(description, "description", optional_default_none),
               QZ_FIELD(url, "url", optional_default_none),
               QZ_FIELD(color, "color", optional_default_none),
               QZ_FIELD(author_name, "author_name", optional_default_none),
               QZ_FIELD(fields, "fields", defaulted),
               QZ_FIELD(footer, "footer", optional_default_none),
               QZ_FIELD(image_url, "image_url", optional_default_none),
               QZ_FIELD(timestamp, "timestamp", optional_default_none));

} // namespace qz::protocol
