#pragma once
// Request records that travel in the query string instead of a body. Written only; attach them
// with Url::append_query_pairs(query_pairs(record)).

#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::protocol::api {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Window of a message-history read (GET /channels/{id}/messages).
struct ListMessagesQuery {
    std::optional<Uuid> before{}; // messages older than this one
    std::optional<Uuid> after{};  // messages newer than this one
    std::optional<Uuid> around{}; // messages around this one
    std::optional<std::uint32_t> limit{};
};

// Name of a file uploaded as a channel attachment (POST /channels/{id}/attachments).
struct UploadQuery {
    std::string filename;
};

// The record's pairs in key order, unset ones left out; values as text (UUIDs hyphenated lower
// case, integers in decimal).
QueryPairs query_pairs(const ListMessagesQuery& query);
QueryPairs query_pairs(const UploadQuery& query);

} // namespace qz::protocol::api
