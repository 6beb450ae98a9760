/*
 * Declares plain value records and, beside each, the table that maps its members to JSON keys, so
 * reading, writing and comparing need no handwritten code. A voice note holds its per-speaker
 * figures but not its transcript: lines are separate records that point back through note_id and
 * repeat the channel id. A new member has to be added to both the struct and its table, since the
 * table alone decides what reaches the wire.
 */
#pragma once
// The AI records that server events carry: suggestions drawn from messages, and the live notes
// of a voice channel with their speakers and transcript lines.

#include "qz/protocol/datetime.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::protocol::ai {

enum class AiSuggestionKind { task, event };
// Texts pair with enumerators by position, so task is "task" and event is "event"; a new
// enumerator needs its text at the same place in this list.
QZ_JSON_ENUM(AiSuggestionKind, "task", "event");

// A task or calendar event the service proposes from a message.
struct AiSuggestion {
    Uuid id;
    Uuid message_id;
    Uuid channel_id;
    AiSuggestionKind kind = AiSuggestionKind::task;
    std::string title;
    // The record states no link between kind and these three times, so test each for presence
    // whatever the kind.
    std::optional<Date> due_date;
    std::optional<DateTime> starts_at;
    std::optional<DateTime> ends_at;
    bool all_day = false;
    std::optional<std::string> location;
    std::vector<Uuid> attendee_ids;

    // Compares member by member; the same attendees in another order make two suggestions unequal.
    bool operator==(const AiSuggestion&) const = default;
};
// Table order is also the order of the written keys and of the positional array form, so moving a
// row changes the wire format. Plain optional rows are written as null when unset, not left out.
QZ_JSON_RECORD(AiSuggestion, "AiSuggestion",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(message_id, "message_id", required),
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(kind, "kind", required),
               QZ_FIELD(title, "title", required),
               QZ_FIELD(due_date, "due_date", optional),
               QZ_FIELD(starts_at, "starts_at", optional),
               QZ_FIELD(ends_at, "ends_at", optional),
               QZ_FIELD(all_day, "all_day", required),
               QZ_FIELD(location, "location", optional),
               QZ_FIELD(attendee_ids, "attendee_ids", required));

enum class VoiceNoteStatus { live, summarizing, done, failed };
QZ_JSON_ENUM(VoiceNoteStatus, "live", "summarizing", "done", "failed");

// The figures of one speaking user in a voice note.
struct VoiceNoteSpeaker {
    Uuid user_id;
    std::uint32_t lines = 0;
    // Milliseconds in 32 bits reach about 49.7 days before wrapping to 0.
    std::uint32_t speaking_ms = 0;

    bool operator==(const VoiceNoteSpeaker&) const = default;
};
QZ_JSON_RECORD(VoiceNoteSpeaker, "VoiceNoteSpeaker",
               QZ_FIELD(user_id, "user_id", required),
               QZ_FIELD(lines, "lines", required),
               QZ_FIELD(speaking_ms, "speaking_ms", required));

// The transcript of a conversation in a channel, with its state and summary.
struct VoiceNote {
    Uuid id;
    Uuid channel_id;
    // Empty when the note names no starter; ended_by is likewise independent of ended_at, so
    // neither implies the other.
    std::optional<Uuid> started_by;
    DateTime started_at;
    std::optional<DateTime> ended_at;
    std::optional<Uuid> ended_by;
    VoiceNoteStatus status = VoiceNoteStatus::live;
    std::optional<std::string> title;
    std::optional<std::string> summary;
    std::optional<Uuid> message_id;
    std::optional<std::string> error;
    std::vector<VoiceNoteSpeaker> speakers;

    bool operator==(const VoiceNote&) const = default;
};
QZ_JSON_RECORD(VoiceNote, "VoiceNote",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(started_by, "started_by", optional),
               QZ_FIELD(started_at, "started_at", required),
               QZ_FIELD(ended_at, "ended_at", optional),
               QZ_FIELD(ended_by, "ended_by", optional),
               QZ_FIELD(status, "status", required),
               QZ_FIELD(title, "title", optional),
               QZ_FIELD(summary, "summary", optional),
               QZ_FIELD(message_id, "message_id", optional),
               QZ_FIELD(error, "error", optional),
               QZ_FIELD(speakers, "speakers", required));

// One transcribed line of a voice note.
struct VoiceNoteLine {
    Uuid id;
    Uuid note_id;
    Uuid channel_id;
    // Unlike VoiceNoteSpeaker::user_id this may be empty, so check it before matching a line to a
    // speaker entry.
    std::optional<Uuid> user_id;
    DateTime spoken_at;
    std::uint32_t duration_ms = 0;
    std::string text;

    bool operator==(const VoiceNoteLine&) const = default;
};
QZ_JSON_RECORD(VoiceNoteLine, "VoiceNoteLine",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(note_id, "note_id", required),
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(user_id, "user_id", optional),
               QZ_FIELD(spoken_at, "spoken_at", required),
               QZ_FIELD(duration_ms, "duration_ms", required),
               QZ_FIELD(text, "text", required));

} // namespace qz::protocol::ai
