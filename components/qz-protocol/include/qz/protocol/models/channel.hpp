#pragma once
// Channel, command and bot records: channels with their kinds and memberships, channel
// categories and sidebar sections, slash commands, voice participants and moderation, webhooks.
// Plain values; each is read and written only through the JSON record engine:
//
//     auto channel = json::from_bytes<Channel>(body);          // a REST answer
//     auto list = json::from_text<std::vector<SlashCommand>>(text);
//     json::write(out, channel.value());                       // compact, keys in table order
//
// The entry points of the records that travel alone, and of their lists, are compiled once in
// channel.cpp (see the extern declarations at the end).

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/models/identity.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::protocol {

// ---- Channels ----

enum class ChannelKind { text, voice, dm };
QZ_JSON_ENUM(ChannelKind, "text", "voice", "dm");

// The signed-in user's own settings for a channel that user has joined.
struct ChannelMembership {
    bool starred = false;
    bool muted = false;
    bool notify_all = false; // every message, not only mentions (text channels, not muted)
    std::optional<Uuid> section_id; // the user's SidebarSection holding the channel

    bool operator==(const ChannelMembership&) const = default;
};
QZ_JSON_RECORD(ChannelMembership, "ChannelMembership",
               QZ_FIELD(starred, "starred", required),
               QZ_FIELD(muted, "muted", required),
               QZ_FIELD(notify_all, "notify_all", defaulted),
               QZ_FIELD(section_id, "section_id", optional));

// A text channel, a voice channel or a direct conversation, as the signed-in user sees it.
struct Channel {
    Uuid id;
    ChannelKind kind = ChannelKind::text;
    std::string name;
    std::optional<std::string> topic;
    std::int32_t position = 0;
    bool is_private = false;
    std::optional<Uuid> org_unit_id;
    std::vector<User> recipients;        // a direct conversation's participants, self included
    std::uint64_t my_permissions = 0;    // permission bits, carried uninterpreted
    std::optional<ChannelMembership> membership; // none until the user joins
    std::optional<Uuid> category_id;     // the only key left out of the object when absent

    bool operator==(const Channel&) const = default;
};
QZ_JSON_RECORD(Channel, "Channel",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(kind, "kind", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(topic, "topic", optional),
               QZ_FIELD(position, "position", required),
               QZ_FIELD(is_private, "is_private", required),
               QZ_FIELD(org_unit_id, "org_unit_id", optional),
               QZ_FIELD(recipients, "recipients", required),
               QZ_FIELD(my_permissions, "my_permissions", required),
               QZ_FIELD(membership, "membership", optional),
               QZ_FIELD(category_id, "category_id", optional_default_none, omit_when_absent));

// ---- Sidebar groups: the organisation's categories and each user's own sections ----

struct ChannelCategory {
    Uuid id;
    std::string name;
    std::int32_t position = 0;

    bool operator==(const ChannelCategory&) const = default;
};
QZ_JSON_RECORD(ChannelCategory, "ChannelCategory",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(position, "position", required));

struct SidebarSection {
    Uuid id;
    std::string name;
    std::int32_t position = 0;

    bool operator==(const SidebarSection&) const = default;
};
QZ_JSON_RECORD(SidebarSection, "SidebarSection",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(position, "position", required));

// ---- Slash commands ----

enum class CommandOptionType { subcommand, string, integer, number, boolean, user, channel };
QZ_JSON_ENUM(CommandOptionType, "subcommand", "string", "integer", "number", "boolean", "user",
             "channel");

// One fixed value an argument offers; the value is text whatever the option's type.
struct CommandChoice {
    std::string name;
    std::string value;

    bool operator==(const CommandChoice&) const = default;
};
QZ_JSON_RECORD(CommandChoice, "CommandChoice",
               QZ_FIELD(name, "name", required),
               QZ_FIELD(value, "value", required));

// One declared argument, or a subcommand holding further options (no depth limit of its own:
// the JSON reader's nesting limit bounds it).
struct CommandOption {
    CommandOptionType type = CommandOptionType::subcommand;
    std::string name;
    std::string description;
    bool required = false;
    std::vector<CommandChoice> choices;
    std::vector<CommandOption> options;

    bool operator==(const CommandOption&) const = default;
};
QZ_JSON_RECORD(CommandOption, "CommandOption",
               QZ_FIELD(type, "type", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(description, "description", defaulted),
               QZ_FIELD(required, "required", defaulted),
               QZ_FIELD(choices, "choices", defaulted),
               QZ_FIELD(options, "options", defaulted));

struct SlashCommand {
    std::string command; // with its leading "/"
    std::string description;
    std::optional<std::string> usage_hint;
    std::optional<Uuid> bot_id; // none: a command of the server itself
    std::vector<CommandOption> options;
    std::vector<Uuid> channel_ids; // empty: offered in every channel

    bool operator==(const SlashCommand&) const = default;
};
QZ_JSON_RECORD(SlashCommand, "SlashCommand",
               QZ_FIELD(command, "command", required),
               QZ_FIELD(description, "description", required),
               QZ_FIELD(usage_hint, "usage_hint", optional),
               QZ_FIELD(bot_id, "bot_id", optional),
               QZ_FIELD(options, "options", defaulted),
               QZ_FIELD(channel_ids, "channel_ids", defaulted));

// ---- Voice rooms and moderation ----

struct VoiceParticipant {
    Uuid channel_id;
    Uuid user_id;
    DateTime joined_at;

    bool operator==(const VoiceParticipant&) const = default;
};
QZ_JSON_RECORD(VoiceParticipant, "VoiceParticipant",
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(user_id, "user_id", required),
               QZ_FIELD(joined_at, "joined_at", required));

// A user whose microphone and/or camera a moderator has turned off.
struct VoiceBlock {
    Uuid user_id;
    bool mic = false;
    bool camera = false;

    bool operator==(const VoiceBlock&) const = default;
};
QZ_JSON_RECORD(VoiceBlock, "VoiceBlock",
               QZ_FIELD(user_id, "user_id", required),
               QZ_FIELD(mic, "mic", required),
               QZ_FIELD(camera, "camera", required));

// One channel's complete moderation state.
struct ChannelModeration {
    Uuid channel_id;
    bool voice_approval = false; // entering the voice room needs a moderator's approval
    bool voice_waiting = false;  // requests wait for a moderator's decision
    std::optional<Uuid> owner_id;
    std::vector<Uuid> moderators;
    std::vector<VoiceBlock> blocks;

    bool operator==(const ChannelModeration&) const = default;
};
QZ_JSON_RECORD(ChannelModeration, "ChannelModeration",
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(voice_approval, "voice_approval", defaulted),
               QZ_FIELD(voice_waiting, "voice_waiting", defaulted),
               QZ_FIELD(owner_id, "owner_id", optional),
               QZ_FIELD(moderators, "moderators", required),
               QZ_FIELD(blocks, "blocks", required));

// ---- Webhooks ----

// A channel's incoming webhook. "url" is present only in the answers that issue it.
struct Webhook {
    Uuid id;
    Uuid channel_id;
    std::string name;
    std::optional<std::string> avatar_url;
    std::optional<Uuid> created_by;
    DateTime created_at;
    std::optional<std::string> url;
    bool pending_url = false; // waiting for its address to be issued

    bool operator==(const Webhook&) const = default;
};
QZ_JSON_RECORD(Webhook, "Webhook",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(avatar_url, "avatar_url", optional),
               QZ_FIELD(created_by, "created_by", optional),
               QZ_FIELD(created_at, "created_at", required),
               QZ_FIELD(url, "url", optional),
               QZ_FIELD(pending_url, "pending_url", defaulted));

} // namespace qz::protocol

// The engine's entry points for one type: declared extern here, defined once in channel.cpp,
// so that the gateway, the REST layer and the tests do not each compile the record readers.
// Expanded inside namespace qz::protocol::json.
#define QZ_CHANNEL_ENTRY_POINTS_(Prefix, T)                                                       \
    Prefix template Status read<T>(Reader&, T&);                                                   \
    Prefix template Status read<T>(const Value&, Origin, T&);                                      \
    Prefix template void write<T>(std::string&, const T&);                                         \
    Prefix template Result<T, Error> from_text<T>(std::string_view);                               \
    Prefix template Result<T, Error> from_bytes<T>(std::string_view);                              \
    Prefix template Result<T, Error> from_captured<T>(const Value&);                               \
    Prefix template Result<T, Error> from_parsed<T>(const Value&);                                 \
    Prefix template Result<T, std::string> read_arg<T>(const Document&, std::string_view,          \
                                                       std::string_view);                          \
    Prefix template std::string to_json<T>(const T&)

// A record and the list of it.
#define QZ_CHANNEL_RECORD_AND_LIST_(Prefix, T)                                                    \
    QZ_CHANNEL_ENTRY_POINTS_(Prefix, T);                                                           \
    QZ_CHANNEL_ENTRY_POINTS_(Prefix, std::vector<T>)

#define QZ_CHANNEL_ALL_ENTRY_POINTS_(Prefix)                                                      \
    QZ_CHANNEL_RECORD_AND_LIST_(Prefix, ::qz::protocol::Channel);                                  \
    QZ_CHANNEL_ENTRY_POINTS_(Prefix, ::qz::protocol::ChannelKind);                                 \
    QZ_CHANNEL_ENTRY_POINTS_(Prefix, ::qz::protocol::ChannelMembership);                           \
    QZ_CHANNEL_RECORD_AND_LIST_(Prefix, ::qz::protocol::ChannelCategory);                          \
    QZ_CHANNEL_RECORD_AND_LIST_(Prefix, ::qz::protocol::SidebarSection);                           \
    QZ_CHANNEL_RECORD_AND_LIST_(Prefix, ::qz::protocol::SlashCommand);                             \
    QZ_CHANNEL_RECORD_AND_LIST_(Prefix, ::qz::protocol::VoiceParticipant);                         \
    QZ_CHANNEL_RECORD_AND_LIST_(Prefix, ::qz::protocol::ChannelModeration);                        \
    QZ_CHANNEL_ENTRY_POINTS_(Prefix, ::qz::protocol::VoiceBlock);                                  \
    QZ_CHANNEL_RECORD_AND_LIST_(Prefix, ::qz::protocol::Webhook)

namespace qz::protocol::json {
QZ_CHANNEL_ALL_ENTRY_POINTS_(extern);
} // namespace qz::protocol::json
