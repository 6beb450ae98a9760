#pragma once
// Request bodies that post and edit messages. Written only; the nested records in their own
// JSON forms.

#include "qz/protocol/api_requests.hpp"
#include "qz/protocol/models/attachment.hpp"
#include "qz/protocol/models/embed.hpp"
#include "qz/protocol/models/message.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qz::protocol::api {

// POST /channels/{id}/messages. Empty lists are written as [].
struct CreateMessageRequest {
    std::string content;
    std::vector<Embed> embeds;
    std::optional<Uuid> reply_to;
    std::vector<Uuid> attachment_ids;
    std::vector<P2pFile> p2p_files;
    std::optional<Uuid> thread_id;
    bool also_in_channel = false;
    std::vector<Button> buttons;

    bool operator==(const CreateMessageRequest&) const = default;
};
QZ_JSON_RECORD(CreateMessageRequest, "CreateMessageRequest",
               QZ_FIELD(content, "content", required),
               QZ_FIELD(embeds, "embeds", defaulted),
               QZ_FIELD(reply_to, "reply_to", optional),
               QZ_FIELD(attachment_ids, "attachment_ids", defaulted),
               QZ_FIELD(p2p_files, "p2p_files", defaulted),
               QZ_FIELD(thread_id, "thread_id", optional),
               QZ_FIELD(also_in_channel, "also_in_channel", defaulted),
               QZ_FIELD(buttons, "buttons", defaulted));

// PATCH /channels/{id}/messages/{id}. The edit command sets only the content, so its body
// always ends with "embeds":null,"buttons":null.
struct UpdateMessageRequest {
    std::optional<std::string> content;
    std::optional<std::vector<Embed>> embeds;
    std::optional<std::vector<Button>> buttons;

    bool operator==(const UpdateMessageRequest&) const = default;
};
QZ_JSON_RECORD(UpdateMessageRequest, "UpdateMessageRequest",
               QZ_FIELD(content, "content", optional),
               QZ_FIELD(embeds, "embeds", optional),
               QZ_FIELD(buttons, "buttons", optional));

} // namespace qz::protocol::api
