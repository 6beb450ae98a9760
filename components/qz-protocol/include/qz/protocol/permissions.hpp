#pragma once
// Permission bits and channel permission overwrites.
//
// A permission set is an unsigned 64-bit bit set carried as a JSON integer ("permissions" of
// Me and Role, "allow" and "deny" of an overwrite). The native core never tests single bits;
// the web interface does, and its list of bits must agree with the table below (qz-probe
// `permission-bits` prints it for that comparison).

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace qz::protocol {

// X(name, bit, offered in a channel's overwrites). Bits 35..63 are unassigned.
#define QZ_PERMISSION_BITS(X)                                                                      \
    X(ADMINISTRATOR, 0, false)                                                                     \
    X(MANAGE_CHANNELS, 1, true)                                                                    \
    X(MANAGE_ROLES, 2, false)                                                                      \
    X(MANAGE_USERS, 3, false)                                                                      \
    X(MANAGE_WEBHOOKS, 4, true)                                                                    \
    X(MANAGE_MESSAGES, 5, true)                                                                    \
    X(MANAGE_GROUPS, 6, false)                                                                     \
    X(MANAGE_ORG, 7, false)                                                                        \
    X(MANAGE_APPS, 8, false)                                                                       \
    X(MANAGE_SERVER, 9, false)                                                                     \
    X(VIEW_CHANNEL, 10, true)                                                                      \
    X(SEND_MESSAGES, 11, true)                                                                     \
    X(MENTION_EVERYONE, 12, true)                                                                  \
    X(ATTACH_FILES, 13, true)                                                                      \
    X(ADD_REACTIONS, 14, true)                                                                     \
    X(SEND_IN_THREADS, 15, true)                                                                   \
    X(SHARE_P2P, 16, true)                                                                         \
    X(USE_APPS, 17, true)                                                                          \
    X(MANAGE_APPROVAL_FORMS, 18, false)                                                            \
    X(MANAGE_LEAVE, 19, false)                                                                     \
    X(CONNECT, 20, true)                                                                           \
    X(SPEAK, 21, true)                                                                             \
    X(VIDEO, 22, true)                                                                             \
    X(SCREEN_SHARE, 23, true)                                                                      \
    X(CREATE_CHANNELS, 24, false)                                                                  \
    X(CREATE_PRIVATE_CHANNELS, 25, false)                                                          \
    X(START_DMS, 26, false)                                                                        \
    X(USE_AI, 27, false)                                                                           \
    X(MANAGE_KNOWLEDGE, 28, false)                                                                 \
    X(VIEW_AI_USAGE, 29, false)                                                                    \
    X(MANAGE_NOTICES, 30, false)                                                                   \
    X(CREATE_PRIVATE_VOICE, 31, false)                                                             \
    X(APPEAR_OFFLINE, 32, false)                                                                   \
    X(USE_MCP, 33, false)                                                                          \
    X(CREATE_APPS, 34, false)

// The bits by name: permission::SEND_MESSAGES. ADMINISTRATOR grants every permission,
// whatever the other bits and a channel's overwrites hold.
namespace permission {
#define QZ_PERMISSION_CONSTANT_(name, bit, per_channel)                                            \
    inline constexpr std::uint64_t name = std::uint64_t{1} << (bit);
QZ_PERMISSION_BITS(QZ_PERMISSION_CONSTANT_)
#undef QZ_PERMISSION_CONSTANT_
} // namespace permission

struct PermissionBit {
    std::string_view name;
    std::uint8_t bit;
    bool per_channel; // offered in a channel's permission overwrites
};

#define QZ_PERMISSION_ENTRY_(name, bit, per_channel) PermissionBit{#name, bit, per_channel},
inline constexpr std::array kPermissionBits = {QZ_PERMISSION_BITS(QZ_PERMISSION_ENTRY_)};
#undef QZ_PERMISSION_ENTRY_

// The bits a channel's overwrites may grant or withhold; the others come only through roles.
inline constexpr std::uint64_t kChannelPermissions = [] {
    std::uint64_t mask = 0;
    for (const auto& p : kPermissionBits)
        if (p.per_channel)
            mask |= std::uint64_t{1} << p.bit;
    return mask;
}();

static_assert(kPermissionBits.size() == 35);
static_assert(
    [] {
        for (std::size_t i = 0; i < kPermissionBits.size(); ++i)
            if (kPermissionBits[i].bit != i)
                return false;
        return true;
    }(),
    "permission bits are numbered in order, without gaps or repeats");

// Whether an overwrite's target is a role or a user. Read from "role"/"user" or from an
// object with that one key and null as its value; written as the string.
enum class OverwriteKind { role, user };
QZ_JSON_ENUM(OverwriteKind, "role", "user");

// The kind's text, as written in JSON and as the kind segment of
// "/channels/{channel}/overwrites/{kind}/{target}". Only the enum reaches a path.
constexpr std::string_view overwrite_kind_text(OverwriteKind kind) {
    constexpr auto names = qz_json_enum(json::Tag<OverwriteKind>{}).names;
    return kind == OverwriteKind::user ? names[1] : names[0];
}

// One channel overwrite as the server lists it; read only as a whole response body list
// (json::from_bytes<std::vector<PermissionOverwrite>>) and written as a command result.
struct PermissionOverwrite {
    OverwriteKind kind = OverwriteKind::role;
    Uuid target_id;          // the role or the user
    std::uint64_t allow = 0; // bits granted in the channel
    std::uint64_t deny = 0;  // bits withheld in the channel

    bool operator==(const PermissionOverwrite&) const = default;
};
QZ_JSON_RECORD(PermissionOverwrite, "PermissionOverwrite",
               QZ_FIELD(kind, "kind", required),
               QZ_FIELD(target_id, "target_id", required),
               QZ_FIELD(allow, "allow", required),
               QZ_FIELD(deny, "deny", required));

} // namespace qz::protocol
