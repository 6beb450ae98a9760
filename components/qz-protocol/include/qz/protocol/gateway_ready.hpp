#pragma once
// The snapshot that opens every gateway connection (the payload of the "ready" event): the
// signed-in user's own record and the organisation as that user sees it. Every later event
// changes state that starts from here. A plain record: object form, or the array of its
// nineteen fields in declaration order.

#include "qz/protocol/gateway_enums.hpp"
#include "qz/protocol/models.hpp"

#include <cstdint>
#include <vector>

namespace qz::protocol::gateway {

struct ReadyPayload {
    Me me;
    std::vector<Channel> channels;
    std::vector<Member> members; // the gateway client may swap in a roster received beforehand
    DeviceMap online_devices;
    std::vector<Role> roles;
    std::vector<VoiceParticipant> voice;
    std::vector<ChannelModeration> channel_moderation;
    std::vector<ReadState> reads;
    UuidMap<Uuid> dm_receipts; // direct conversation -> newest message the other side read
    std::vector<SidebarSection> sections;
    std::vector<ChannelCategory> categories;
    std::vector<UserGroup> groups;
    std::vector<OrgUnit> org_units;
    std::vector<SlashCommand> commands;
    std::vector<SavedItem> saved;
    std::vector<ScheduledMessage> scheduled;
    std::vector<Uuid> unread_threads; // root message ids
    std::uint32_t activity_unseen = 0;
    UuidMap<ThreadBadge> thread_badges; // root message id -> channel and unread replies
};
QZ_JSON_RECORD(ReadyPayload, "ReadyPayload", QZ_FIELD(me, "me", required),
               QZ_FIELD(channels, "channels", required), QZ_FIELD(members, "members", required),
               QZ_FIELD(online_devices, "online_devices", defaulted),
               QZ_FIELD(roles, "roles", required), QZ_FIELD(voice, "voice", required),
               QZ_FIELD(channel_moderation, "channel_moderation", defaulted),
               QZ_FIELD(reads, "reads", required), QZ_FIELD(dm_receipts, "dm_receipts", defaulted),
               QZ_FIELD(sections, "sections", required),
               QZ_FIELD(categories, "categories", defaulted), QZ_FIELD(groups, "groups", required),
               QZ_FIELD(org_units, "org_units", defaulted),
               QZ_FIELD(commands, "commands", required), QZ_FIELD(saved, "saved", required),
               QZ_FIELD(scheduled, "scheduled", required),
               QZ_FIELD(unread_threads, "unread_threads", required),
               QZ_FIELD(activity_unseen, "activity_unseen", defaulted),
               QZ_FIELD(thread_badges, "thread_badges", defaulted));

} // namespace qz::protocol::gateway
