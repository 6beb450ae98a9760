/*
 * Describes a file by token, name, size and content type and maps each to a required JSON member;
 * the path is not among them, so this record does not disclose it.
 */
#pragma once
// A registered file as the page sees it.

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <string>

namespace qz::desktop {

struct PickedFile {
    protocol::Uuid token;
    std::string name;
    std::uint64_t size = 0;
    std::string content_type;
    bool operator==(const PickedFile&) const = default;
};
QZ_JSON_RECORD(PickedFile, "PickedFile",
               QZ_FIELD(token, "token", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(size, "size", required),
               QZ_FIELD(content_type, "content_type", required));

} // namespace qz::desktop
