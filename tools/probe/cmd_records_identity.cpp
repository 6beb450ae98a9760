// Identity and organisation records for `record` and `arg`; `dnd` for the do-not-disturb
// decision; `permission-bits` prints the permission table for comparison with the web
// interface's list.
#include "probe.hpp"
#include "qz/protocol/models/identity.hpp"
#include "qz/protocol/permissions.hpp"
#include "records.hpp"

#include <iostream>

namespace qz::probe {
namespace {

using namespace qz::protocol;

// These names share one registry with the other record files, so a new name has to differ from
// those as well.
const RecordRegistrar<User> user{"User"};
const RecordRegistrar<std::vector<User>> user_list{"UserList"};
const RecordRegistrar<Me> me{"Me"};
const RecordRegistrar<UserStatus> user_status{"UserStatus"};
const RecordRegistrar<DndSchedule> dnd_schedule{"DndSchedule"};
const RecordRegistrar<Profile> profile{"Profile"};
const RecordRegistrar<Member> member{"Member"};
const RecordRegistrar<std::vector<Member>> member_list{"MemberList"};
const RecordRegistrar<ReadState> read_state{"ReadState"};
const RecordRegistrar<std::vector<ReadState>> read_state_list{"ReadStateList"};
const RecordRegistrar<Role> role{"Role"};
const RecordRegistrar<std::vector<Role>> role_list{"RoleList"};
const RecordRegistrar<PermissionOverwrite> overwrite{"PermissionOverwrite"};
const RecordRegistrar<std::vector<PermissionOverwrite>> overwrite_list{"PermissionOverwriteList"};
const RecordRegistrar<OverwriteKind> overwrite_kind{"OverwriteKind"};
const RecordRegistrar<OrgUnit> org_unit{"OrgUnit"};
const RecordRegistrar<std::vector<OrgUnit>> org_unit_list{"OrgUnitList"};
const RecordRegistrar<UserGroup> user_group{"UserGroup"};
const RecordRegistrar<std::vector<UserGroup>> user_group_list{"UserGroupList"};

// The current time and the local wall clock are separate arguments, so the decision depends only
// on what the caller passes and a run can be repeated with the same result.
const Registrar dnd{
    "dnd",
    "<now-rfc3339> <local-HH:MM> — reads a Profile from stdin and prints whether notifications "
    "are held back (true|false)",
    [](Args args) {
        if (args.size() != 2)
            return usage("dnd");
        const auto now = parse_datetime(args[0]);
        const auto local = parse_hh_mm(args[1]);
        // Both times are checked before stdin is read: a malformed one gives the usage text and
        // exit code 2 without waiting for input, while an unreadable Profile below gives an ERR
        // line and exit code 1.
        if (!now || !local)
            return usage("dnd");
        const auto p = json::from_text<Profile>(read_stdin());
        if (!p)
            return fail(p.error().to_string());
        std::cout << (do_not_disturb(&*p, *now, *local) ? "true" : "false") << '\n';
        return int{kOk};
    }};

const Registrar permission_bits{
    "permission-bits",
    "— prints the permission bits as {\"bits\":{NAME:value,...},\"channel\":[NAME,...]}",
    [](Args args) {
        if (!args.empty())
            return usage("permission-bits");
        std::string out = "{\"bits\":{";
        std::string channel;
        for (const auto& p : kPermissionBits) {
            // The last character is '{' only before the first entry, so every later entry gets a
            // comma in front and none trails.
            if (out.back() != '{')
                out.push_back(',');
            json::write_string(out, p.name);
            out.push_back(':');
            // The table holds bit positions and the output holds masks, so bit 3 prints as 8. The
            // 64-bit one keeps positions from 31 upwards from overflowing an int.
            json::write_integer(out, std::uint64_t{1} << p.bit);
            if (p.per_channel) {
                // The first per-channel name opens the array and later ones add a comma. With A at
                // bit 0 per channel and B at bit 1 not, the line is
                // {"bits":{"A":1,"B":2},"channel":["A"]}.
                channel.push_back(channel.empty() ? '[' : ',');
                json::write_string(channel, p.name);
            }
        }
        std::cout << out << "},\"channel\":" << channel << "]}\n";
        return int{kOk};
    }};

} // namespace
} // namespace qz::probe
