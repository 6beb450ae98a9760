#pragma once
// Request bodies that create and change channels, create webhooks, set permission overwrites
// and open direct conversations. Same rules as api_requests.hpp.

#include "qz/protocol/api_requests.hpp"
#include "qz/protocol/models/channel.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::protocol::api {

// Where a channel update puts the channel: out of its category (no id) or into the one named.
// The update's `category_id` left empty does not touch the category at all.
struct CategoryChoice {
    std::optional<Uuid> category_id;

    bool operator==(const CategoryChoice&) const = default;
};

} // namespace qz::protocol::api

// A present `category_id` holds null (no category) or a UUID: null is a value here, not the
// absence that the generic optional reads it as.
namespace qz::protocol::json {

template <> struct Codec<std::optional<api::CategoryChoice>> {
    using Choice = std::optional<api::CategoryChoice>;
    static Status read(Reader& r, Choice& out) {
        return json::read(r, out.emplace().category_id);
    }
    static Status read(const Value& v, Origin o, Choice& out) {
        return json::read(v, o, out.emplace().category_id);
    }
    static void write(std::string& out, const Choice& v) {
        if (v)
            json::write(out, v->category_id);
        else
            write_null(out);
    }
};

} // namespace qz::protocol::json

namespace qz::protocol::api {

// POST /channels; command argument "req". The booleans and lists are not optional: null for
// them is refused, an absent key gives false or an empty list.
struct CreateChannelRequest {
    std::string name;
    ChannelKind kind = ChannelKind::text;
    std::optional<std::string> topic;
    bool is_private = false;
    std::vector<Uuid> member_ids;
    std::optional<Uuid> org_unit_id;
    bool auto_join = false;
    bool voice_approval = false;
    bool voice_mute_on_join = false;
    bool voice_mic_approval = false;
    std::vector<Uuid> voice_exempt;
    std::optional<Uuid> category_id;

    bool operator==(const CreateChannelRequest&) const = default;
};
QZ_JSON_RECORD(CreateChannelRequest, "CreateChannelRequest",
               QZ_FIELD(name, "name", required),
               QZ_FIELD(kind, "kind", required),
               QZ_FIELD(topic, "topic", optional),
               QZ_FIELD(is_private, "is_private", defaulted),
               QZ_FIELD(member_ids, "member_ids", defaulted),
               QZ_FIELD(org_unit_id, "org_unit_id", optional_default_none),
               QZ_FIELD(auto_join, "auto_join", defaulted),
               QZ_FIELD(voice_approval, "voice_approval", defaulted),
               QZ_FIELD(voice_mute_on_join, "voice_mute_on_join", defaulted),
               QZ_FIELD(voice_mic_approval, "voice_mic_approval", defaulted),
               QZ_FIELD(voice_exempt, "voice_exempt", defaulted),
               QZ_FIELD(category_id, "category_id", optional_default_none));

// PATCH /channels/{id}; command arguments "channelId" and "req". "category_id" and
// "is_private" are written only when set; "category_id":null takes the channel out of its
// category.
struct UpdateChannelRequest {
    std::optional<std::string> name;
    std::optional<std::string> topic;
    std::optional<std::int32_t> position;
    std::optional<CategoryChoice> category_id;
    bool sync_permissions = false;
    std::optional<bool> is_private;

    bool operator==(const UpdateChannelRequest&) const = default;
};
QZ_JSON_RECORD(UpdateChannelRequest, "UpdateChannelRequest",
               QZ_FIELD(name, "name", optional),
               QZ_FIELD(topic, "topic", optional),
               QZ_FIELD(position, "position", optional),
               QZ_FIELD(category_id, "category_id", optional_default_none, omit_when_absent),
               QZ_FIELD(sync_permissions, "sync_permissions", defaulted),
               QZ_FIELD(is_private, "is_private", optional_default_none, omit_when_absent));

// POST /channels/{id}/webhooks. Written only.
struct CreateWebhookRequest {
    std::string name;
    std::optional<std::string> avatar_url;

    bool operator==(const CreateWebhookRequest&) const = default;
};
QZ_JSON_RECORD(CreateWebhookRequest, "CreateWebhookRequest",
               QZ_FIELD(name, "name", required),
               QZ_FIELD(avatar_url, "avatar_url", optional));

// PUT /channels/{id}/overwrites/{role|user}/{target}: the target is in the path. Written only.
struct SetOverwriteRequest {
    std::uint64_t allow = 0; // permission bit sets
    std::uint64_t deny = 0;

    bool operator==(const SetOverwriteRequest&) const = default;
};
QZ_JSON_RECORD(SetOverwriteRequest, "SetOverwriteRequest",
               QZ_FIELD(allow, "allow", required),
               QZ_FIELD(deny, "deny", required));

// POST /dms. Written only.
struct OpenDmRequest {
    Uuid user_id;

    bool operator==(const OpenDmRequest&) const = default;
};
QZ_JSON_RECORD(OpenDmRequest, "OpenDmRequest",
               QZ_FIELD(user_id, "user_id", required));

} // namespace qz::protocol::api
