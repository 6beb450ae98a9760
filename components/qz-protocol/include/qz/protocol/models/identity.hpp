#pragma once
// Identity and organisation records: users, the signed-in user, members, profiles, statuses,
// schedules, roles, organisation units, groups and read states.

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <optional>
#include <string>

namespace qz::protocol {

// The public record of any account, person or bot.
struct User {
    Uuid id;
    std::string username;
    std::string display_name;
    std::optional<std::string> avatar_url; // read and written unchanged, never checked
    bool is_bot = false;

    bool operator==(const User&) const = default;
};
QZ_JSON_RECORD(User, "User",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(username, "username", required),
               QZ_FIELD(display_name, "display_name", required),
               QZ_FIELD(avatar_url, "avatar_url", optional),
               QZ_FIELD(is_bot, "is_bot", required));

} // namespace qz::protocol
