/*
 * Turns query structs into ordered key and value text pairs; a message query with nothing set
 * gives an empty list.
 */
#include "qz/protocol/api_query.hpp"

namespace qz::protocol::api {

QueryPairs query_pairs(const ListMessagesQuery& query) {
    QueryPairs pairs;
    const std::pair<const char*, const std::optional<Uuid>*> cursors[] = {
        {"before", &query.before}, {"after", &query.after}, {"around", &query.around}};
    // Several cursors may be set at once; each set one is added, in table order.
    for (const auto& [key, id] : cursors)
        if (*id)
            pairs.emplace_back(key, to_string(**id));
    if (query.limit)
        pairs.emplace_back("limit", std::to_string(*query.limit));
    return pairs;
}

QueryPairs query_pairs(const UploadQuery& query) {
    return {{"filename", query.filename}};
}

} // namespace qz::protocol::api
