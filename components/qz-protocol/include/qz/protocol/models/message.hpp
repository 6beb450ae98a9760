#pragma once
// One chat message with everything it carries. The client never builds or changes a message:
// what it hands on is the message as read, written anew (unknown keys gone, UTC date-times,
// lower-case UUIDs, "forwarded_from" and "chat_tool" only when present).

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/models/attachment.hpp"
#include "qz/protocol/models/chat_tool.hpp"
#include "qz/protocol/models/embed.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::protocol {

// A user, a webhook, or neither (both ids none).
struct MessageAuthor {
    std::optional<Uuid> user_id;
    std::optional<Uuid> webhook_id;
    std::string name;
    std::optional<std::string> avatar_url;
    bool is_bot = false;

    bool operator==(const MessageAuthor&) const = default;
};
QZ_JSON_RECORD(MessageAuthor, "MessageAuthor",
               QZ_FIELD(user_id, "user_id", optional),
               QZ_FIELD(webhook_id, "webhook_id", optional),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(avatar_url, "avatar_url", optional),
               QZ_FIELD(is_bot, "is_bot", required));

// What a reply shows of the message it answers.
struct ReplyPreview {
    std::optional<Uuid> author_id;
    std::string author_name;
    std::string excerpt;
    std::optional<Uuid> thread_id;

    bool operator==(const ReplyPreview&) const = default;
};
QZ_JSON_RECORD(ReplyPreview, "ReplyPreview",
               QZ_FIELD(author_id, "author_id", optional),
               QZ_FIELD(author_name, "author_name", required),
               QZ_FIELD(excerpt, "excerpt", required),
               QZ_FIELD(thread_id, "thread_id", optional));

// The origin of a forwarded message.
struct ForwardedFrom {
    std::string author_name;
    DateTime created_at;

    bool operator==(const ForwardedFrom&) const = default;
};
QZ_JSON_RECORD(ForwardedFrom, "ForwardedFrom",
               QZ_FIELD(author_name, "author_name", required),
               QZ_FIELD(created_at, "created_at", required));

// The note left on a deleted message, which still travels as a record.
struct MessageDeletion {
    DateTime deleted_at;
    std::optional<Uuid> deleted_by;

    bool operator==(const MessageDeletion&) const = default;
};
QZ_JSON_RECORD(MessageDeletion, "MessageDeletion",
               QZ_FIELD(deleted_at, "deleted_at", required),
               QZ_FIELD(deleted_by, "deleted_by", optional));

// Carried by the first message of a thread.
struct ThreadSummary {
    std::uint32_t reply_count = 0;
    DateTime last_reply_at;
    std::vector<Uuid> participant_ids;

    bool operator==(const ThreadSummary&) const = default;
};
QZ_JSON_RECORD(ThreadSummary, "ThreadSummary",
               QZ_FIELD(reply_count, "reply_count", required),
               QZ_FIELD(last_reply_at, "last_reply_at", required),
               QZ_FIELD(participant_ids, "participant_ids", required));

// The slash command that produced a message.
struct CommandInvocation {
    Uuid user_id;
    std::string text;

    bool operator==(const CommandInvocation&) const = default;
};
QZ_JSON_RECORD(CommandInvocation, "CommandInvocation",
               QZ_FIELD(user_id, "user_id", required),
               QZ_FIELD(text, "text", required));

// One emoji with the users who reacted with it; "count" is not compared with "user_ids".
struct Reaction {
    std::string emoji;
    std::uint32_t count = 0;
    std::vector<Uuid> user_ids;

    bool operator==(const Reaction&) const = default;
};
QZ_JSON_RECORD(Reaction, "Reaction",
               QZ_FIELD(emoji, "emoji", required),
               QZ_FIELD(count, "count", required),
               QZ_FIELD(user_ids, "user_ids", required));

enum class ButtonStyle { default_, primary, danger };
QZ_JSON_ENUM(ButtonStyle, "default", "primary", "danger");

// A bot's button. Only the label is required, also in the array form, where everything after
// it may be left off.
struct Button {
    std::string action_id;
    std::string label;
    ButtonStyle style = ButtonStyle::default_;
    std::optional<std::string> value;
    std::optional<std::string> url;     // a link button: opened, nothing sent
    std::optional<std::string> confirm; // asked before the click is sent

    bool operator==(const Button&) const = default;
};
QZ_JSON_RECORD(Button, "Button",
               QZ_FIELD(action_id, "action_id", defaulted),
               QZ_FIELD(label, "label", required),
               QZ_FIELD(style, "style", defaulted),
               QZ_FIELD(value, "value", optional_default_none),
               QZ_FIELD(url, "url", optional_default_none),
               QZ_FIELD(confirm, "confirm", optional_default_none));

// The array form needs "id" to "command" (19 elements); the last four may be left off.
struct Message {
    Uuid id;
    Uuid channel_id;
    MessageAuthor author;
    std::string content;
    std::vector<Embed> embeds;
    std::vector<Uuid> mentions;
    bool mention_everyone = false;
    std::optional<Uuid> reply_to;
    std::vector<Attachment> attachments;
    std::vector<P2pFile> p2p_files;
    DateTime created_at;
    std::optional<DateTime> edited_at;
    std::optional<Uuid> thread_id;
    bool also_in_channel = false;
    std::optional<ThreadSummary> thread;
    std::vector<Reaction> reactions;
    bool mention_here = false;
    std::vector<Button> buttons;
    std::optional<CommandInvocation> command;
    std::optional<MessageDeletion> deleted;
    std::optional<ReplyPreview> reply_preview;
    std::optional<ForwardedFrom> forwarded_from;
    std::optional<ChatTool> chat_tool;

    bool operator==(const Message&) const = default;
};
QZ_JSON_RECORD(Message, "Message",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(author, "author", required),
               QZ_FIELD(content, "content", required),
               QZ_FIELD(embeds, "embeds", required),
               QZ_FIELD(mentions, "mentions", required),
               QZ_FIELD(mention_everyone, "mention_everyone", required),
               QZ_FIELD(reply_to, "reply_to", optional),
               QZ_FIELD(attachments, "attachments", required),
               QZ_FIELD(p2p_files, "p2p_files", required),
               QZ_FIELD(created_at, "created_at", required),
               QZ_FIELD(edited_at, "edited_at", optional),
               QZ_FIELD(thread_id, "thread_id", optional),
               QZ_FIELD(also_in_channel, "also_in_channel", required),
               QZ_FIELD(thread, "thread", optional),
               QZ_FIELD(reactions, "reactions", required),
               QZ_FIELD(mention_here, "mention_here", required),
               QZ_FIELD(buttons, "buttons", required),
               QZ_FIELD(command, "command", optional),
               QZ_FIELD(deleted, "deleted", optional_default_none),
               QZ_FIELD(reply_preview, "reply_preview", optional_default_none),
               QZ_FIELD(forwarded_from, "forwarded_from", optional_default_none, omit_when_absent),
               QZ_FIELD(chat_tool, "chat_tool", optional_default_none, omit_when_absent));

} // namespace qz::protocol
