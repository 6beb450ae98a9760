#pragma once
// Identity and organisation records: users, the signed-in user's own record, members with
// their profiles, custom statuses and do-not-disturb schedules, read states, roles,
// organisation units and mention groups.
//
// Every record is read and written by the JSON record engine (json/record.hpp): the tables
// below fix the keys, their order (written keys, array-form elements, the search for absent
// keys) and the reading rule of each field. Entry points are the engine's, per use:
//   json::from_bytes<Me>, json::from_bytes<Member>, json::from_bytes<Role>   response bodies
//   json::from_bytes<std::vector<Member>>                                    the gateway roster
//   json::read(reader, x)            a record inside a larger document (events, ready payload)
//   json::from_captured<T>(value)    a payload captured before its tag was known
//   json::read_arg<T>(args, command, key), json::write(out, x), json::to_json(x)
// Lists are std::vector<T> through the same calls. A copy of a record is a deep copy: every
// record owns its texts, lists and nested records by value.

#include "qz/protocol/datetime.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::protocol {

// The public record of any account, person or bot.
struct User {
    Uuid id;
    std::string username;
    std::string display_name;
    std::optional<std::string> avatar_url; // taken as sent, never checked
    bool is_bot = false;

    bool operator==(const User&) const = default;
};
QZ_JSON_RECORD(User, "User",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(username, "username", required),
               QZ_FIELD(display_name, "display_name", required),
               QZ_FIELD(avatar_url, "avatar_url", optional),
               QZ_FIELD(is_bot, "is_bot", required));

// The signed-in user's own record (sign-in answer, ready payload, "me_update").
struct Me {
    bool invisible = false;
    std::int32_t visibility_revision = 0;
    User user;
    std::optional<std::string> email;
    std::vector<Uuid> role_ids;
    std::uint64_t permissions = 0; // permission bits (permissions.hpp), kept as one number

    bool operator==(const Me&) const = default;
};
QZ_JSON_RECORD(Me, "Me",
               QZ_FIELD(invisible, "invisible", defaulted),
               QZ_FIELD(visibility_revision, "visibility_revision", defaulted),
               QZ_FIELD(user, "user", required),
               QZ_FIELD(email, "email", optional),
               QZ_FIELD(role_ids, "role_ids", required),
               QZ_FIELD(permissions, "permissions", required));

// A member's custom status. A lapsed status is kept as it came: the server clears it.
struct UserStatus {
    std::string emoji;
    std::string text;
    std::optional<DateTime> expires_at;

    bool operator==(const UserStatus&) const = default;
};
QZ_JSON_RECORD(UserStatus, "UserStatus",
               QZ_FIELD(emoji, "emoji", required),
               QZ_FIELD(text, "text", required),
               QZ_FIELD(expires_at, "expires_at", optional));

// A daily do-not-disturb window as "HH:MM" texts, kept unchecked; do_not_disturb() gives
// them their meaning. The window ends just before `end`.
struct DndSchedule {
    std::string start;
    std::string end;

    bool operator==(const DndSchedule&) const = default;
};
QZ_JSON_RECORD(DndSchedule, "DndSchedule",
               QZ_FIELD(start, "start", required),
               QZ_FIELD(end, "end", required));

// A member's organisational profile; only "away" is required.
struct Profile {
    std::optional<std::string> job_grade;
    std::optional<std::string> title;
    std::optional<std::string> department;
    std::optional<std::string> responsibilities;
    std::optional<std::string> work_location;
    std::optional<std::string> work_hours;
    std::optional<std::string> bio;
    std::optional<Uuid> org_unit_id;
    std::optional<std::string> phone;
    std::optional<std::string> mobile;
    std::optional<std::string> email;
    std::optional<std::string> timezone; // not used for the do-not-disturb window
    std::optional<UserStatus> status;
    bool away = false;
    std::optional<DateTime> dnd_until;
    std::optional<DndSchedule> dnd_schedule;

    bool operator==(const Profile&) const = default;
};
QZ_JSON_RECORD(Profile, "Profile",
               QZ_FIELD(job_grade, "job_grade", optional_default_none),
               QZ_FIELD(title, "title", optional),
               QZ_FIELD(department, "department", optional),
               QZ_FIELD(responsibilities, "responsibilities", optional),
               QZ_FIELD(work_location, "work_location", optional),
               QZ_FIELD(work_hours, "work_hours", optional),
               QZ_FIELD(bio, "bio", optional),
               QZ_FIELD(org_unit_id, "org_unit_id", optional),
               QZ_FIELD(phone, "phone", optional),
               QZ_FIELD(mobile, "mobile", optional),
               QZ_FIELD(email, "email", optional),
               QZ_FIELD(timezone, "timezone", optional),
               QZ_FIELD(status, "status", optional),
               QZ_FIELD(away, "away", required),
               QZ_FIELD(dnd_until, "dnd_until", optional),
               QZ_FIELD(dnd_schedule, "dnd_schedule", optional));

// One member of the organisation, identified by its user's id.
struct Member {
    User user;
    std::vector<Uuid> role_ids;
    bool online = false;
    bool auto_away = false;
    bool is_disabled = false;
    Profile profile; // no default profile: a member without one is rejected

    bool operator==(const Member&) const = default;
};
QZ_JSON_RECORD(Member, "Member",
               QZ_FIELD(user, "user", required),
               QZ_FIELD(role_ids, "role_ids", required),
               QZ_FIELD(online, "online", required),
               QZ_FIELD(auto_away, "auto_away", defaulted),
               QZ_FIELD(is_disabled, "is_disabled", required),
               QZ_FIELD(profile, "profile", required));

// The signed-in user's read position in one channel.
struct ReadState {
    Uuid channel_id;
    std::optional<Uuid> last_read_id;
    std::optional<Uuid> last_message_id;
    std::uint32_t mention_count = 0;
    std::optional<std::uint32_t> unread_count; // only when the server sends one

    bool operator==(const ReadState&) const = default;
};
QZ_JSON_RECORD(ReadState, "ReadState",
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(last_read_id, "last_read_id", optional),
               QZ_FIELD(last_message_id, "last_message_id", optional),
               QZ_FIELD(mention_count, "mention_count", required),
               QZ_FIELD(unread_count, "unread_count", optional_default_none));

// A named permission set of the organisation.
struct Role {
    Uuid id;
    std::string name;
    std::optional<std::int32_t> color; // 0xRRGGBB in the low 24 bits; read by the web interface
    std::int32_t position = 0;         // higher positions are listed first
    std::uint64_t permissions = 0;     // permission bits (permissions.hpp)
    bool is_default = false;           // its permissions apply to every member
    std::optional<Uuid> managed_by;    // the app that the role belongs to

    bool operator==(const Role&) const = default;
};
QZ_JSON_RECORD(Role, "Role",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(color, "color", optional),
               QZ_FIELD(position, "position", required),
               QZ_FIELD(permissions, "permissions", required),
               QZ_FIELD(is_default, "is_default", required),
               QZ_FIELD(managed_by, "managed_by", optional_default_none));

// One node of the organisation's tree of units; the tree lives only in the parent ids.
struct OrgUnit {
    Uuid id;
    std::optional<Uuid> parent_id; // none at the top of the tree
    std::string name;
    std::int32_t position = 0; // place among the units with the same parent
    std::optional<Uuid> leader_id;

    bool operator==(const OrgUnit&) const = default;
};
QZ_JSON_RECORD(OrgUnit, "OrgUnit",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(parent_id, "parent_id", optional),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(position, "position", required),
               QZ_FIELD(leader_id, "leader_id", optional));

// A mention group: one mention of its handle reaches every member.
struct UserGroup {
    Uuid id;
    std::string handle; // without the leading at sign
    std::string name;
    std::optional<std::string> description;
    std::vector<Uuid> member_ids;

    bool operator==(const UserGroup&) const = default;
};
QZ_JSON_RECORD(UserGroup, "UserGroup",
               QZ_FIELD(id, "id", required),
               QZ_FIELD(handle, "handle", required),
               QZ_FIELD(name, "name", required),
               QZ_FIELD(description, "description", optional),
               QZ_FIELD(member_ids, "member_ids", required));

// ---- Do-not-disturb ----

// A time of day on the 24-hour clock.
struct TimeOfDay {
    std::uint8_t hour = 0;   // 0..23
    std::uint8_t minute = 0; // 0..59
    std::uint8_t second = 0; // 0..59

    auto operator<=>(const TimeOfDay&) const = default;
};

// "HH:MM" (one or two digits each, hour 0..23, minute 0..59, nothing else); none otherwise.
std::optional<TimeOfDay> parse_hh_mm(std::string_view text);

// Whether native notifications are held back for the signed-in user whose own profile this
// is (nullptr: none known, nothing held back): while `now` is before "dnd_until", and inside
// the daily window by the computer's local time of day `local` (a window over midnight when
// start is later than end; start equal to end, or a text that is no "HH:MM", holds nothing).
bool do_not_disturb(const Profile* profile, const DateTime& now, TimeOfDay local);

} // namespace qz::protocol
