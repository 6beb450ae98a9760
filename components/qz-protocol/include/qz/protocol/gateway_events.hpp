#pragma once
// Server events: one JSON text per gateway frame, {"t": tag, "d": payload}. "t" and "d" may
// come in either order; a payload that precedes its tag is held as a parsed value and read
// once the tag is known. Unknown tags are refused (there is no catch-all kind). Written with
// "t" first, so the program's own output is read back in one pass.
//
//     auto ev = json::from_text<ServerEvent>(frame);     // or read_server_event(frame)
//     if (auto* m = ev->get<ServerEvent::MessageCreate>()) use(m->payload);
//     std::string text = json::to_json(*ev);             // for "gateway://event"
//
// Reading and writing keep no state; any thread may call them.

#include "qz/protocol/ai.hpp"
#include "qz/protocol/calendar.hpp"
#include "qz/protocol/gateway_enums.hpp"
#include "qz/protocol/gateway_ready.hpp"
#include "qz/protocol/gateway_signal.hpp"

#include <optional>
#include <string_view>
#include <variant>

namespace qz::protocol::gateway {

// The event kinds, in the order of their tags (the order an unknown-tag error lists them).
enum class EventKind {
    ready,
    heartbeat_ack,
    message_create,
    message_update,
    message_delete,
    channel_upsert,
    channel_remove,
    member_upsert,
    role_upsert,
    role_remove,
    me_update,
    presence_update,
    presence_devices,
    typing_start,
    voice_join,
    dm_call,
    voice_leave,
    channel_moderation,
    voice_note_update,
    voice_note_line,
    signal,
    reaction_update,
    channel_member_add,
    channel_member_remove,
    group_upsert,
    group_remove,
    org_update,
    commands_update,
    notify,
    read_update,
    dm_receipt,
    dm_hidden,
    activity_update,
    thread_update,
    sections_update,
    categories_update,
    saved_upsert,
    saved_remove,
    scheduled_upsert,
    scheduled_remove,
    ephemeral,
    voice_move,
    calendar_sync,
    notices_sync,
    approvals_sync,
    leave_calendar_sync,
    task_upsert,
    task_remove,
    project_upsert,
    project_remove,
    gtd_reviewed,
    client_config_changed,
    ai_suggestion,
    ai_suggestion_closed
};
QZ_JSON_ENUM(EventKind, "ready", "heartbeat_ack", "message_create", "message_update",
             "message_delete", "channel_upsert", "channel_remove", "member_upsert", "role_upsert",
             "role_remove", "me_update", "presence_update", "presence_devices", "typing_start",
             "voice_join", "dm_call", "voice_leave", "channel_moderation", "voice_note_update",
             "voice_note_line", "signal", "reaction_update", "channel_member_add",
             "channel_member_remove", "group_upsert", "group_remove", "org_update",
             "commands_update", "notify", "read_update", "dm_receipt", "dm_hidden",
             "activity_update", "thread_update", "sections_update", "categories_update",
             "saved_upsert", "saved_remove", "scheduled_upsert", "scheduled_remove", "ephemeral",
             "voice_move", "calendar_sync", "notices_sync", "approvals_sync", "leave_calendar_sync",
             "task_upsert", "task_remove", "project_upsert", "project_remove", "gtd_reviewed",
             "client_config_changed", "ai_suggestion", "ai_suggestion_closed");

// Kinds without data: "t" alone (or "d" null).
#define QZ_GATEWAY_UNIT_(Name, Kind)                                                               \
    struct Name {                                                                                  \
        static constexpr EventKind kKind = EventKind::Kind;                                        \
        static constexpr std::string_view kExpected = "unit variant ServerEvent::" #Name;          \
    }

// Kinds whose payload is one record (or list) of its own family.
#define QZ_GATEWAY_CARRIER_(Name, Kind, ...)                                                       \
    struct Name {                                                                                  \
        static constexpr EventKind kKind = EventKind::Kind;                                        \
        __VA_ARGS__ payload;                                                                       \
    }

// Kinds whose payload is an object of their own fields (never the array form).
#define QZ_GATEWAY_FIELDS_(Name, Kind, ...)                                                        \
    static constexpr EventKind kKind = EventKind::Kind;                                            \
    static constexpr std::string_view kExpected = "struct variant ServerEvent::" #Name;            \
    friend constexpr auto qz_json_record(::qz::protocol::json::Tag<Name>) {                        \
        using Self = Name;                                                                         \
        return ::qz::protocol::json::record<Self>(kExpected, __VA_ARGS__);                         \
    }

// Payloads of the same shape under several tags.
#define QZ_GATEWAY_MESSAGE_REF_(Name, Kind)                                                        \
    struct Name {                                                                                  \
        Uuid channel_id;                                                                           \
        Uuid message_id;                                                                           \
        QZ_GATEWAY_FIELDS_(Name, Kind, QZ_FIELD(channel_id, "channel_id", required),               \
                           QZ_FIELD(message_id, "message_id", required))                           \
    }
#define QZ_GATEWAY_CHANNEL_USER_(Name, Kind)                                                       \
    struct Name {                                                                                  \
        Uuid channel_id;                                                                           \
        Uuid user_id;                                                                              \
        QZ_GATEWAY_FIELDS_(Name, Kind, QZ_FIELD(channel_id, "channel_id", required),               \
                           QZ_FIELD(user_id, "user_id", required))                                 \
    }
#define QZ_GATEWAY_ONE_ID_(Name, Kind, Key)                                                        \
    struct Name {                                                                                  \
        Uuid id;                                                                                   \
        QZ_GATEWAY_FIELDS_(Name, Kind, QZ_FIELD(id, Key, required))                                \
    }

struct ServerEvent {
    QZ_GATEWAY_CARRIER_(Ready, ready, ReadyPayload);
    QZ_GATEWAY_UNIT_(HeartbeatAck, heartbeat_ack);
    QZ_GATEWAY_CARRIER_(MessageCreate, message_create, Message);
    QZ_GATEWAY_CARRIER_(MessageUpdate, message_update, Message);
    QZ_GATEWAY_MESSAGE_REF_(MessageDelete, message_delete);
    QZ_GATEWAY_CARRIER_(ChannelUpsert, channel_upsert, Channel);
    struct ChannelRemove {
        Uuid channel_id;
        QZ_GATEWAY_FIELDS_(ChannelRemove, channel_remove,
                           QZ_FIELD(channel_id, "channel_id", required))
    };
    QZ_GATEWAY_CARRIER_(MemberUpsert, member_upsert, Member);
    QZ_GATEWAY_CARRIER_(RoleUpsert, role_upsert, Role);
    struct RoleRemove {
        Uuid role_id;
        QZ_GATEWAY_FIELDS_(RoleRemove, role_remove, QZ_FIELD(role_id, "role_id", required))
    };
    QZ_GATEWAY_CARRIER_(MeUpdate, me_update, Me);
    struct PresenceUpdate {
        Uuid user_id;
        bool online = false;
        bool auto_away = false; // connected but away without the user saying so
        QZ_GATEWAY_FIELDS_(PresenceUpdate, presence_update, QZ_FIELD(user_id, "user_id", required),
                           QZ_FIELD(online, "online", required),
                           QZ_FIELD(auto_away, "auto_away", defaulted))
    };
    // Users whose connections changed; an empty list: no longer connected.
    struct PresenceDevices {
        DeviceMap devices;
        std::vector<Uuid> auto_away; // among the users in `devices`
        QZ_GATEWAY_FIELDS_(PresenceDevices, presence_devices,
                           QZ_FIELD(devices, "devices", required),
                           QZ_FIELD(auto_away, "auto_away", defaulted))
    };
    QZ_GATEWAY_CHANNEL_USER_(TypingStart, typing_start);
    QZ_GATEWAY_CARRIER_(VoiceJoin, voice_join, VoiceParticipant);
    struct DmCall {
        Uuid channel_id; // the direct conversation whose voice room holds the call
        Uuid id;         // the same for every state change of one call
        Uuid caller_id;
        Uuid callee_id;
        DmCallStatus status = DmCallStatus::ringing;
        QZ_GATEWAY_FIELDS_(DmCall, dm_call, QZ_FIELD(channel_id, "channel_id", required),
                           QZ_FIELD(id, "id", required), QZ_FIELD(caller_id, "caller_id", required),
                           QZ_FIELD(callee_id, "callee_id", required),
                           QZ_FIELD(status, "status", required))
    };
    QZ_GATEWAY_CHANNEL_USER_(VoiceLeave, voice_leave);
    QZ_GATEWAY_CARRIER_(ChannelModeration, channel_moderation, ::qz::protocol::ChannelModeration);
    QZ_GATEWAY_CARRIER_(VoiceNoteUpdate, voice_note_update, ai::VoiceNote);
    QZ_GATEWAY_CARRIER_(VoiceNoteLine, voice_note_line, ai::VoiceNoteLine);
    // A signalling record from another user's client.
    struct Signal {
        Uuid from;
        Uuid transfer_id;
        RtcSignal signal;
        QZ_GATEWAY_FIELDS_(Signal, signal, QZ_FIELD(from, "from", required),
                           QZ_FIELD(transfer_id, "transfer_id", required),
                           QZ_FIELD(signal, "signal", required))
    };
    // The message's complete list of reactions after the change.
    struct ReactionUpdate {
        Uuid channel_id;
        Uuid message_id;
        std::vector<Reaction> reactions;
        QZ_GATEWAY_FIELDS_(ReactionUpdate, reaction_update,
                           QZ_FIELD(channel_id, "channel_id", required),
                           QZ_FIELD(message_id, "message_id", required),
                           QZ_FIELD(reactions, "reactions", required))
    };
    QZ_GATEWAY_CHANNEL_USER_(ChannelMemberAdd, channel_member_add);
    QZ_GATEWAY_CHANNEL_USER_(ChannelMemberRemove, channel_member_remove);
    QZ_GATEWAY_CARRIER_(GroupUpsert, group_upsert, UserGroup);
    QZ_GATEWAY_ONE_ID_(GroupRemove, group_remove, "group_id");
    QZ_GATEWAY_CARRIER_(OrgUpdate, org_update, std::vector<OrgUnit>);
    QZ_GATEWAY_CARRIER_(CommandsUpdate, commands_update, std::vector<SlashCommand>);
    struct Notify {
        Uuid channel_id;
        Uuid message_id;
        NotifyReason reason = NotifyReason::dm;
        QZ_GATEWAY_FIELDS_(Notify, notify, QZ_FIELD(channel_id, "channel_id", required),
                           QZ_FIELD(message_id, "message_id", required),
                           QZ_FIELD(reason, "reason", required))
    };
    QZ_GATEWAY_CARRIER_(ReadUpdate, read_update, ReadState);
    QZ_GATEWAY_MESSAGE_REF_(DmReceipt, dm_receipt); // read by the other participant up to it
    QZ_GATEWAY_MESSAGE_REF_(DmHidden, dm_hidden);   // hidden until a newer message arrives
    struct ActivityUpdate {
        std::uint32_t unseen = 0;
        QZ_GATEWAY_FIELDS_(ActivityUpdate, activity_update, QZ_FIELD(unseen, "unseen", required))
    };
    struct ThreadUpdate {
        Uuid thread_id; // the thread's root message
        Uuid channel_id;
        bool following = false;
        bool unread = false;
        std::optional<std::uint32_t> unread_count; // none: the event gives no count
        QZ_GATEWAY_FIELDS_(ThreadUpdate, thread_update, QZ_FIELD(thread_id, "thread_id", required),
                           QZ_FIELD(channel_id, "channel_id", required),
                           QZ_FIELD(following, "following", required),
                           QZ_FIELD(unread, "unread", required),
                           QZ_FIELD(unread_count, "unread_count", optional_default_none))
    };
    QZ_GATEWAY_CARRIER_(SectionsUpdate, sections_update, std::vector<SidebarSection>);
    QZ_GATEWAY_CARRIER_(CategoriesUpdate, categories_update, std::vector<ChannelCategory>);
    QZ_GATEWAY_CARRIER_(SavedUpsert, saved_upsert, SavedItem);
    QZ_GATEWAY_ONE_ID_(SavedRemove, saved_remove, "id"); // the saved item's id, not its message's
    QZ_GATEWAY_CARRIER_(ScheduledUpsert, scheduled_upsert, ScheduledMessage);
    QZ_GATEWAY_ONE_ID_(ScheduledRemove, scheduled_remove, "id");
    QZ_GATEWAY_CARRIER_(Ephemeral, ephemeral, Message);
    // The receiving user was moved to another voice channel.
    struct VoiceMove {
        Uuid from_channel_id;
        Uuid channel_id;
        Uuid moved_by;
        QZ_GATEWAY_FIELDS_(VoiceMove, voice_move,
                           QZ_FIELD(from_channel_id, "from_channel_id", required),
                           QZ_FIELD(channel_id, "channel_id", required),
                           QZ_FIELD(moved_by, "moved_by", required))
    };
    QZ_GATEWAY_UNIT_(CalendarSync, calendar_sync);
    QZ_GATEWAY_UNIT_(NoticesSync, notices_sync);
    QZ_GATEWAY_UNIT_(ApprovalsSync, approvals_sync);
    QZ_GATEWAY_UNIT_(LeaveCalendarSync, leave_calendar_sync);
    QZ_GATEWAY_CARRIER_(TaskUpsert, task_upsert, calendar::Task);
    QZ_GATEWAY_ONE_ID_(TaskRemove, task_remove, "id");
    QZ_GATEWAY_CARRIER_(ProjectUpsert, project_upsert, calendar::GtdProject);
    QZ_GATEWAY_ONE_ID_(ProjectRemove, project_remove, "id");
    // The review of the task list was completed.
    struct GtdReviewed {
        DateTime at;
        QZ_GATEWAY_FIELDS_(GtdReviewed, gtd_reviewed, QZ_FIELD(at, "at", required))
    };
    QZ_GATEWAY_UNIT_(ClientConfigChanged, client_config_changed);
    QZ_GATEWAY_CARRIER_(AiSuggestion, ai_suggestion, ai::AiSuggestion);
    QZ_GATEWAY_ONE_ID_(AiSuggestionClosed, ai_suggestion_closed, "id");

    // In tag order: the index of an alternative is its EventKind.
    using Variant =
        std::variant<Ready, HeartbeatAck, MessageCreate, MessageUpdate, MessageDelete,
                     ChannelUpsert, ChannelRemove, MemberUpsert, RoleUpsert, RoleRemove, MeUpdate,
                     PresenceUpdate, PresenceDevices, TypingStart, VoiceJoin, DmCall, VoiceLeave,
                     ChannelModeration, VoiceNoteUpdate, VoiceNoteLine, Signal, ReactionUpdate,
                     ChannelMemberAdd, ChannelMemberRemove, GroupUpsert, GroupRemove, OrgUpdate,
                     CommandsUpdate, Notify, ReadUpdate, DmReceipt, DmHidden, ActivityUpdate,
                     ThreadUpdate, SectionsUpdate, CategoriesUpdate, SavedUpsert, SavedRemove,
                     ScheduledUpsert, ScheduledRemove, Ephemeral, VoiceMove, CalendarSync,
                     NoticesSync, ApprovalsSync, LeaveCalendarSync, TaskUpsert, TaskRemove,
                     ProjectUpsert, ProjectRemove, GtdReviewed, ClientConfigChanged, AiSuggestion,
                     AiSuggestionClosed>;

    Variant value;

    EventKind kind() const noexcept { return static_cast<EventKind>(value.index()); }
    std::string_view tag() const noexcept;
    template <class K> const K* get() const noexcept { return std::get_if<K>(&value); }
    template <class K> K* get() noexcept { return std::get_if<K>(&value); }
};

#undef QZ_GATEWAY_UNIT_
#undef QZ_GATEWAY_CARRIER_
#undef QZ_GATEWAY_FIELDS_
#undef QZ_GATEWAY_MESSAGE_REF_
#undef QZ_GATEWAY_CHANNEL_USER_
#undef QZ_GATEWAY_ONE_ID_

// The codec (json::read/write, from_text, to_json). Events are read from frame text only: the
// held-value form refuses.
json::Status qz_json_read(json::Reader& r, ServerEvent& out);
json::Status qz_json_read(const json::Value& v, json::Origin o, ServerEvent& out);
void qz_json_write(std::string& out, const ServerEvent& ev);

// One frame's whole text: the event, or the failure with its position.
Result<ServerEvent, json::Error> read_server_event(std::string_view text);
// The compact text handed to the web interface.
std::string write_server_event(const ServerEvent& ev);

} // namespace qz::protocol::gateway
