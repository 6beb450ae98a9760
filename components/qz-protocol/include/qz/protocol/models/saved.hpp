#pragma once
// The signed-in user's own planning, relayed from the gateway unchanged: saved items (bookmarks
// and free reminders) and messages scheduled for later.

#include "qz/protocol/json/record.hpp"

#include <optional>
#include <string>

namespace qz::protocol {

// No relation between the four times is checked; the ids are not looked up.
struct SavedItem {
    Uuid id;
    std::optional<Uuid> message_id; // none: a free reminder
    std::optional<Uuid> channel_id;
    std::optional<std::string> note;
    std::optional<DateTime> remind_at;
    std::optional<DateTime> reminded_at;
    std::optional<DateTime> completed_at; // none while open
    DateTime created_at;

    bool operator==(const SavedItem&) const = default;
};
QZ_JSON_RECORD(SavedItem, "SavedItem",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(message_id, "message_id", optional),
               QZ_FIELD(channel_id, "channel_id", optional),
               QZ_FIELD(note, "note", optional),
               QZ_FIELD(remind_at, "remind_at", optional),
               QZ_FIELD(reminded_at, "reminded_at", optional),
               QZ_FIELD(completed_at, "completed_at", optional),
               QZ_FIELD(created_at, "created_at", required));

struct ScheduledMessage {
    Uuid id;
    Uuid channel_id;
    std::optional<Uuid> thread_id;
    bool also_in_channel = false;
    std::string content;
    DateTime send_at; // may lie before created_at or in the past: read as sent
    DateTime created_at;

    bool operator==(const ScheduledMessage&) const = default;
};
QZ_JSON_RECORD(ScheduledMessage, "ScheduledMessage",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(thread_id, "thread_id", optional),
               QZ_FIELD(also_in_channel, "also_in_channel", required),
               QZ_FIELD(content, "content", required),
               QZ_FIELD(send_at, "send_at", required),
               QZ_FIELD(created_at, "created_at", required));

} // namespace qz::protocol
