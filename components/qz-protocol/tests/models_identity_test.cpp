// Identity and organisation records: their tables (forms, defaults, the order of the search for
// absent keys, integer widths), the overwrite kind's two shapes, the permission table and the
// do-not-disturb decision.
#include "qz/protocol/models/identity.hpp"
#include "qz/protocol/permissions.hpp"
#include "record_cases.hpp"
#include "test_data.hpp"

#include <gtest/gtest.h>

namespace qz::protocol {
namespace {

namespace json = protocol::json;

// Ids used in the inputs below (adjacent string literals).
#define U1 "0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51"
// The macro holds the bare id, so the JSON quotes must come from the raw literals on either side
// of it. It joins without an operator only next to another literal; beside a std::string it needs
// a plus, as in MeNestedFailureKeepsItsPosition.
#define U2 "7c9e6679-7425-40de-944b-e07fc1f90ae7"

using testing::check_cases;
using testing::In;
using testing::kEveryInput;
using testing::run;

// The written form: all five keys in table order, with the unset "avatar_url" spelled out as null.
constexpr const char* kUserOut =
    R"({"id":")" U1 R"(","username":"mj","display_name":"민지","avatar_url":null,"is_bot":false})";
// The same user without "avatar_url". Reading this and comparing with kUserOut shows that the
// absent key is accepted and comes back as null.
constexpr const char* kUserIn =
    R"({"id":")" U1 R"(","username":"mj","display_name":"민지","is_bot":false})";

// Each golden text is read into its record and written back, and the result must equal the file's
// text exactly, so key order, null spelling and number form all count. run() gives the written
// text, or a text starting with "ERR" when reading fails.
TEST(IdentityRecords, GoldenRoundTrips) {
    const std::string member = test::read_golden("identity_member.json");
    const std::string me = test::read_golden("identity_me.json");
    const std::string overwrites = test::read_golden("identity_overwrites.json");
    ASSERT_FALSE(member.empty() || me.empty() || overwrites.empty());
    for (In in : kEveryInput) {
        EXPECT_EQ(run<Member>(in, member), member);
        EXPECT_EQ(run<Me>(in, me), me);
    }
    // The overwrite list goes through In::bytes alone, because faults in "kind" are worded
    // differently when the value comes from an already parsed document. ListFromResponseBodies and
    // KindArgument pin the two wordings apart.
    EXPECT_EQ(run<std::vector<PermissionOverwrite>>(In::bytes, overwrites), overwrites);
}

// A copied Member must own its nested parts. The test changes a status text, drops a schedule and
// empties a list in the copy, then looks at the original; a holder shared between the two would
// let one of these changes show through.
TEST(IdentityRecords, CopiesAreIndependent) {
    auto member = json::from_bytes<Member>(test::read_golden("identity_member.json"));
    ASSERT_TRUE(member) << member.error().to_string();
    Member copy = *member;
    copy.profile.status->text = "복귀";
    copy.profile.dnd_schedule.reset();
    copy.role_ids.clear();
    // These values come from identity_member.json: a status with this text, a schedule and two
    // role ids. A change to that golden file has to be carried over here.
    EXPECT_EQ(member->profile.status->text, "휴가 중");
    EXPECT_TRUE(member->profile.dnd_schedule);
    EXPECT_EQ(member->role_ids.size(), 2U);
}

TEST(IdentityRecords, User) {
    // A row is an input followed by what is expected. Some rows give further texts because the
    // ways of input differ: with "username" given twice, one reports the duplicate, while another
    // gets past it and reports the first key still absent, `display_name`. In array form the
    // elements stand in table order and "avatar_url" needs its null, so four elements fail
    // although the object form may omit that key.
    check_cases<User>({
        {kUserIn, kUserOut},
        // "email" is no key of User: skipped, not written back
        {R"({"email":"a@b.c","id":")" U1
         R"(","username":"mj","display_name":"민지","is_bot":false})",
         kUserOut},
        {R"({"id":")" U1 R"(","username":"mj","display_name":"민지"})",
         "ERR: missing field `is_bot`"},
        {"{}", "ERR: missing field `id`"},
        {R"({"id":")" U1 R"(","username":"mj","username":"mj"})", "ERR: duplicate field `username`",
         "", "ERR: missing field `display_name`"},
        {R"([")" U1 R"(","mj","민지",null])",
         "ERR: invalid length 4, expected struct User with 5 elements"},
        {R"([")" U1 R"(","mj","민지",null,false])", kUserOut},
        {"[]", "ERR: invalid length 0, expected struct User with 5 elements"},
        {R"({"id":")" U1
         R"(","username":"mj","display_name":"민지","avatar_url":5,"is_bot":false})",
         "ERR: invalid type: integer `5`, expected a string"},
    });
}

// Adds only the braces. Callers supply the commas, which lets a row put the key under test before
// or after the user.
std::string me(const std::string& fields) {
    return "{" + fields + "}";
}
// Built at start-up from kUserIn, which is constexpr and therefore ready before this string is
// initialised.
const std::string kMeUser = std::string(R"("user":)") + kUserIn;

TEST(IdentityRecords, Me) {
    // What a Me with only its required keys becomes: "invisible" and "visibility_revision" get
    // false and 0, and "email" becomes null. The object form and the full six-element array both
    // have to arrive at this text.
    const std::string written_minimal =
        std::string(R"({"invisible":false,"visibility_revision":0,"user":)") + kUserOut +
        R"(,"email":null,"role_ids":[],"permissions":0})";
    // Expected where a repeated "invisible" is not reported as a fault: the record is read, with
    // true as the value.
    const std::string written_invisible =
        std::string(R"({"invisible":true,"visibility_revision":0,"user":)") + kUserOut +
        R"(,"email":null,"role_ids":[],"permissions":0})";
    // A default stands in for an absent key only, so an explicit null for "invisible" or
    // "visibility_revision" is a type error. The numeric rows sit on the edges: 2147483647 is the
    // last i32 and one more fails, while 18446744073709551615 is the last u64. In array form the
    // reported length is the index of the first element that is missing and has no default: "[]"
    // passes over indexes 0 and 1 and stops at 2, the user.
    check_cases<Me>({
        // defaults written back first; an empty list as []
        {me(kMeUser + R"(,"role_ids":[],"permissions":0)"), written_minimal},
        {me(R"("invisible":null,)" + kMeUser + R"(,"role_ids":[],"permissions":0)"),
         "ERR: invalid type: null, expected a boolean"},
        {me(R"("visibility_revision":null,)" + kMeUser + R"(,"role_ids":[],"permissions":0)"),
         "ERR: invalid type: null, expected i32"},
        {me(R"("invisible":true,"invisible":true,)" + kMeUser +
            R"(,"role_ids":[],"permissions":0)"),
         "ERR: duplicate field `invisible`", "", written_invisible},
        // the first absent required key in declaration order
        {me(kMeUser), "ERR: missing field `role_ids`"},
        {me(R"("email":null)"), "ERR: missing field `user`"},
        {me(kMeUser + R"(,"role_ids":[])"), "ERR: missing field `permissions`"},
        {me(kMeUser + R"(,"role_ids":[],"permissions":18446744073709551615)"),
         std::string(R"({"invisible":false,"visibility_revision":0,"user":)") + kUserOut +
             R"(,"email":null,"role_ids":[],"permissions":18446744073709551615})"},
        {me(kMeUser + R"(,"role_ids":[],"permissions":-1)"),
         "ERR: invalid value: integer `-1`, expected u64"},
        {me(kMeUser + R"(,"role_ids":[],"permissions":1.0)"),
         "ERR: invalid type: floating point `1.0`, expected u64"},
        {me(R"("visibility_revision":2147483647,)" + kMeUser + R"(,"role_ids":[],"permissions":0)"),
         std::string(R"({"invisible":false,"visibility_revision":2147483647,"user":)") + kUserOut +
             R"(,"email":null,"role_ids":[],"permissions":0})"},
        {me(R"("visibility_revision":2147483648,)" + kMeUser + R"(,"role_ids":[],"permissions":0)"),
         "ERR: invalid value: integer `2147483648`, expected i32"},
        {me(kMeUser + R"(,"role_ids":["nope"],"permissions":0)"),
         "ERR: UUID parsing failed: invalid character: found `n` at 1"},
        {me(kMeUser + R"(,"role_ids":[")" U2 R"("],"email":"a@b.c","permissions":3)"),
         std::string(R"({"invisible":false,"visibility_revision":0,"user":)") + kUserOut +
             R"(,"email":"a@b.c","role_ids":[")" U2 R"("],"permissions":3})"},
        // array form: the defaulted head does not save an array shorter than six
        {"[]", "ERR: invalid length 2, expected struct Me with 6 elements"},
        {"[true]", "ERR: invalid length 2, expected struct Me with 6 elements"},
        {"[true,1]", "ERR: invalid length 2, expected struct Me with 6 elements"},
        {std::string("[false,0,") + kUserIn + ",null,[]]",
         "ERR: invalid length 5, expected struct Me with 6 elements"},
        {std::string("[false,0,") + kUserIn + ",null,[],0]", written_minimal},
    });
}

// A fault inside the nested user must be reported where it was found, not at the end of the outer
// object.
TEST(IdentityRecords, MeNestedFailureKeepsItsPosition) {
    const std::string input = std::string(R"({"user":{"id":")") + U1 +
                              R"(","username":"mj","is_bot":true},"role_ids":[],"permissions":0})";
    // Column 83 is the brace that closes the inner user: 15 characters up to the opening quote of
    // the id, 36 for the id, and 32 for the rest of that object. Only there is it known that
    // `display_name` is absent. Changing the input's length moves this number.
    EXPECT_EQ(run<Me>(In::bytes, input), "ERR: missing field `display_name` at line 1 column 83");
    // A captured value is no longer tied to a place in the text, so the same fault carries no line
    // or column.
    EXPECT_EQ(run<Me>(In::captured, input), "ERR: missing field `display_name`");
    // a response body: only whitespace may follow
    const std::string body = me(kMeUser + R"(,"role_ids":[],"permissions":0)");
    // rfind with start 0 can match only at the very beginning, so npos means the result does not
    // start with "ERR" and the body was accepted.
    EXPECT_EQ(run<Me>(In::bytes, body + " \r\n\t").rfind("ERR", 0), std::string::npos);
    // The first 24 characters are exactly the message; the cut leaves out the position that
    // follows it.
    EXPECT_EQ(run<Me>(In::bytes, body + " {}").substr(0, 24), "ERR: trailing characters");
}

// Both records are checked for their form alone. Whether a status has lapsed or a schedule names
// real times of day does not matter to reading them.
TEST(IdentityRecords, StatusAndSchedule) {
    constexpr const char* kStatus = R"({"emoji":"🌴","text":"","expires_at":null})";
    // "expires_at" may be absent in the object form but not in the array form, where two elements
    // fail and an explicit null is needed. The empty "text" is a value like any other and is kept.
    check_cases<UserStatus>({
        {R"({"text":"","emoji":"🌴"})", kStatus},
        {R"({"emoji":"🌴","text":"","expires_at":null})", kStatus},
        {R"(["🌴",""])", "ERR: invalid length 2, expected struct UserStatus with 3 elements"},
        {R"(["🌴","",null])", kStatus},
        {"{}", "ERR: missing field `emoji`"},
        // an offset is moved to UTC; a lapsed expiry is kept
        {R"({"emoji":"x","text":"y","expires_at":"2001-01-01T09:00:00+09:00"})",
         R"({"emoji":"x","text":"y","expires_at":"2001-01-01T00:00:00Z"})"},
        {R"({"emoji":"x","text":"y","expires_at":"tomorrow"})",
         "ERR: input contains invalid characters"},
    });
    // A text such as "25:99" is carried unchanged. It is turned down later, when do_not_disturb
    // reads the schedule; the Decision test shows that the schedule then counts for nothing.
    check_cases<DndSchedule>({
        // the texts are not checked here
        {R"({"end":"25:99","start":"22:00:00"})", R"({"start":"22:00:00","end":"25:99"})"},
        {R"(["22:00"])", "ERR: invalid length 1, expected struct DndSchedule with 2 elements"},
        {R"({"start":"22:00"})", "ERR: missing field `end`"},
    });
}

// A profile holding "away" alone, written back.
constexpr const char* kBareProfile =
    R"({"job_grade":null,"title":null,"department":null,"responsibilities":null,)"
    R"("work_location":null,"work_hours":null,"bio":null,"org_unit_id":null,"phone":null,)"
    R"("mobile":null,"email":null,"timezone":null,"status":null,"away":false,"dnd_until":null,)"
    R"("dnd_schedule":null})";

// "away" is the one key a Profile cannot do without; the other fifteen read as null when absent.
TEST(IdentityRecords, Profile) {
    const std::string schedule = R"("dnd_schedule":{"start":"22:00","end":"07:00"})";
    std::string with_schedule = kBareProfile;
    // 19 is the length of `"dnd_schedule":null`. Key and value are replaced together because the
    // schedule text brings its own key. If the key were renamed in kBareProfile, find would give
    // npos and replace would throw.
    with_schedule.replace(with_schedule.find(R"("dnd_schedule":null)"), 19, schedule);
    // In array form "away" is the fourteenth element, after thirteen nulls, so the row of sixteen
    // nulls fails on the boolean and not on the length. "Phone" is skipped and does not count as a
    // second "phone". An empty array for "status" is read as that record's array form, which is
    // why the message names UserStatus.
    check_cases<Profile>({
        {R"({"away":false})", kBareProfile},
        {"{}", "ERR: missing field `away`"},
        {R"({"away":null})", "ERR: invalid type: null, expected a boolean"},
        {R"({"away":"no"})", "ERR: invalid type: string \"no\", expected a boolean"},
        // a key differing only in letter case is an unknown key
        {R"({"phone":null,"Phone":"010","away":false,"dnd_schedule":null})", kBareProfile},
        {"{" + schedule + R"(,"away":false})", with_schedule},
        {"{" + schedule + "," + schedule + R"(,"away":false})",
         "ERR: duplicate field `dnd_schedule`", "", with_schedule},
        // array form: "job_grade" alone may be left out, so the empty array fails at 1
        {"[]", "ERR: invalid length 1, expected struct Profile with 16 elements"},
        {R"(["책임"])", "ERR: invalid length 1, expected struct Profile with 16 elements"},
        {"[null,null,null,null,null,null,null,null,null,null,null,null,null,false,null]",
         "ERR: invalid length 15, expected struct Profile with 16 elements"},
        {"[null,null,null,null,null,null,null,null,null,null,null,null,null,false,null,null]",
         kBareProfile},
        {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
         "ERR: invalid type: null, expected a boolean"},
        // a nested fault fails the profile
        {R"({"away":true,"org_unit_id":"x"})",
         "ERR: UUID parsing failed: invalid character: found `x` at 1"},
        {R"({"away":true,"dnd_until":"2026-13-01T00:00:00Z"})", "ERR: input is out of range"},
        {R"({"away":true,"status":[]})",
         "ERR: invalid length 0, expected struct UserStatus with 3 elements"},
        {R"({"away":true,"dnd_schedule":{"start":1,"end":"07:00"}})",
         "ERR: invalid type: integer `1`, expected a string"},
        {R"("away")", "ERR: invalid type: string \"away\", expected struct Profile"},
    });
}

// Puts the user first and closes the object. The fields passed in must begin with a comma.
std::string member_fields(const std::string& fields) {
    return std::string(R"({"user":)") + kUserIn + fields + "}";
}
// The written form of the smallest Member. "auto_away" appears as false even when the input left
// it out, and the profile is written with all its nulls.
const std::string kMemberOut = std::string(R"({"user":)") + kUserOut +
                               R"(,"role_ids":[],"online":true,"auto_away":false,)"
                               R"("is_disabled":false,"profile":)" +
                               kBareProfile + "}";
// The shortest profile that can be read; inside a Member it is written back as kBareProfile.
const std::string kProfileIn = R"({"away":false})";

TEST(IdentityRecords, Member) {
    const std::string u = kUserIn;
    // "auto_away" may be absent but not null. It stands at index 3 of the array form, which
    // explains the lengths: three elements pass over index 3 by default and fail at 4, just as
    // four elements do, while two elements fail at 2 because "online" has no default. An empty
    // profile object fails with the profile's own missing key, `away`.
    check_cases<Member>({
        {member_fields(R"(,"role_ids":[],"online":true,"is_disabled":false,"profile":)" +
                       kProfileIn),
         kMemberOut},
        // keys in any order, written back in table order
        {R"({"profile":)" + kProfileIn +
             R"(,"is_disabled":false,"auto_away":false,"online":true,"role_ids":[],"user":)" + u +
             "}",
         kMemberOut},
        {member_fields(R"(,"role_ids":[],"online":true,"is_disabled":false)"),
         "ERR: missing field `profile`"},
        {"{}", "ERR: missing field `user`"},
        {member_fields(R"(,"role_ids":[],"is_disabled":false)"), "ERR: missing field `online`"},
        {member_fields(
             R"(,"role_ids":[],"online":true,"auto_away":null,"is_disabled":false,"profile":)" +
             kProfileIn),
         "ERR: invalid type: null, expected a boolean"},
        {member_fields(R"(,"auto_away":true,"auto_away":true)"), "ERR: duplicate field `auto_away`",
         "", "ERR: missing field `role_ids`"},
        {member_fields(R"(,"role_ids":[],"online":true,"is_disabled":false,"profile":{})"),
         "ERR: missing field `away`"},
        // array form: "auto_away" alone may be left out
        {"[" + u + ",[],true,false,false," + kProfileIn + "]", kMemberOut},
        {"[" + u + ",[],true,false,false]",
         "ERR: invalid length 5, expected struct Member with 6 elements"},
        {"[" + u + ",[],true,false]",
         "ERR: invalid length 4, expected struct Member with 6 elements"},
        {"[" + u + ",[],true]", "ERR: invalid length 4, expected struct Member with 6 elements"},
        {"[" + u + ",[]]", "ERR: invalid length 2, expected struct Member with 6 elements"},
        {"[" + u + "]", "ERR: invalid length 1, expected struct Member with 6 elements"},
        {"[]", "ERR: invalid length 0, expected struct Member with 6 elements"},
    });
}

// A list is read whole or not at all: one bad element fails it, and the elements before it are not
// returned.
TEST(IdentityRecords, MemberListKeepsOrderAndFailsWhole) {
    const std::string a = member_fields(
        R"(,"role_ids":[],"online":true,"is_disabled":false,"profile":)" + kProfileIn);
    std::string b = a;
    // Replaces the username with its quotes, four characters for four, so that the two members
    // differ in that one value and their order can be checked.
    b.replace(b.find("\"mj\""), 4, "\"sb\"");
    auto list = json::from_bytes<std::vector<Member>>("[" + a + "," + b + "]");
    ASSERT_TRUE(list) << list.error().to_string();
    ASSERT_EQ(list->size(), 2U);
    EXPECT_EQ((*list)[0].user.username, "mj");
    EXPECT_EQ((*list)[1].user.username, "sb");
    // The cut ends inside the word "line". This proves that a position follows the message without
    // fixing its numbers.
    EXPECT_EQ(run<std::vector<Member>>(In::bytes, "[" + a + ",{}]").substr(0, 32),
              "ERR: missing field `user` at lin");
    EXPECT_EQ(run<std::vector<Member>>(In::captured, "[]"), "[]");
    EXPECT_EQ(run<std::vector<Member>>(In::bytes, "{}").substr(0, 46),
              "ERR: invalid type: map, expected a sequence at");
}

// The counts are u32 and the two message ids may be null. An unread count that is absent and one
// given as null are both written as null.
TEST(IdentityRecords, ReadState) {
    const std::string none =
        R"({"channel_id":")" U1
        R"(","last_read_id":null,"last_message_id":null,"mention_count":2,"unread_count":null})";
    // 4294967295 is the largest count and 4294967296 fails. In array form four elements are
    // enough, because the last may be left out, but three fail at index 3, the mention count. One
    // element fails at 1: "last_read_id" may be absent from an object but not from an array.
    check_cases<ReadState>({
        {R"({"mention_count":2,"channel_id":")" U1 R"("})", none},
        {R"({"channel_id":")" U1 R"("})", "ERR: missing field `mention_count`"},
        {"{}", "ERR: missing field `channel_id`"},
        {R"({"channel_id":")" U1 R"(","mention_count":null})",
         "ERR: invalid type: null, expected u32"},
        {R"({"channel_id":")" U1 R"(","mention_count":2,"unread_count":null,"unread_count":null})",
         "ERR: duplicate field `unread_count`", "", none},
        {R"({"channel_id":")" U1 R"(","mention_count":4294967295,"unread_count":4294967295})",
         R"({"channel_id":")" U1
         R"(","last_read_id":null,"last_message_id":null,"mention_count":4294967295,"unread_count":4294967295})"},
        {R"({"channel_id":")" U1 R"(","mention_count":0,"unread_count":4294967296})",
         "ERR: invalid value: integer `4294967296`, expected u32"},
        // array form: "unread_count" alone may be left out
        {R"([")" U1 R"(",null,null,2])", none},
        {R"([")" U1 R"(",")" U2 R"(",")" U2 R"(",2,7])",
         R"({"channel_id":")" U1 R"(","last_read_id":")" U2 R"(","last_message_id":")" U2
         R"(","mention_count":2,"unread_count":7})"},
        {R"([")" U1 R"(",null,null])",
         "ERR: invalid length 3, expected struct ReadState with 5 elements"},
        {R"([")" U1 R"("])", "ERR: invalid length 1, expected struct ReadState with 5 elements"},
    });
}

TEST(IdentityRecords, Role) {
    const std::string head = R"("id":")" U1 R"(","name":"관리자")";
    const std::string bare =
        "{" + head +
        R"(,"color":null,"position":1,"permissions":3,"is_default":false,"managed_by":null})";
    // The fields follow the fixed id and name, so they must begin with a comma or be empty.
    auto role = [&](const std::string& fields) {
        return "{" + head + fields + "}";
    };
    // The numbers are passed as text and pasted in unchanged, which lets a row ask for null or for
    // the largest u64 without converting anything.
    auto written = [&](const char* color, const char* position, const char* permissions) {
        return "{" + head + R"(,"color":)" + color + R"(,"position":)" + position +
               R"(,"permissions":)" + permissions + R"(,"is_default":false,"managed_by":null})";
    };
    // Opens the array and leaves it open; each row adds the remaining elements and the closing
    // bracket.
    const std::string arr = R"([")" U1 R"(","관리자",)";
    // 18446744073709551616 is one past the u64 range, so it is read as a floating point number and
    // fails by type, while -1 fails by value. "color" has no range check beyond its integer type,
    // as -1 passes. Leaving out "managed_by" gives six elements, which is enough; five fail at
    // index 5, "is_default". An eighth element is refused by each way of input in its own words,
    // hence three expected texts.
    check_cases<Role>({
        {role(R"(,"position":1,"permissions":3,"is_default":false,"extra":{"a":[1]})"), bare},
        {role(R"(,"position":1,"is_default":false)"), "ERR: missing field `permissions`"},
        {"{}", "ERR: missing field `id`"},
        {role(R"(,"permissions":3)"), "ERR: missing field `position`"},
        {role(R"(,"position":1,"permissions":3,"is_default":null)"),
         "ERR: invalid type: null, expected a boolean"},
        {role(R"(,"managed_by":null,"managed_by":null)"), "ERR: duplicate field `managed_by`", "",
         "ERR: missing field `position`"},
        {role(R"(,"position":1,"permissions":18446744073709551615,"is_default":false)"),
         written("null", "1", "18446744073709551615")},
        {role(R"(,"position":1,"permissions":-1,"is_default":false)"),
         "ERR: invalid value: integer `-1`, expected u64"},
        {role(R"(,"position":1,"permissions":18446744073709551616,"is_default":false)"),
         "ERR: invalid type: floating point `18446744073709552000.0`, expected u64"},
        {role(R"(,"position":-2147483648,"permissions":3,"is_default":false,"color":-1)"),
         written("-1", "-2147483648", "3")},
        {role(R"(,"position":2147483648,"permissions":3,"is_default":false)"),
         "ERR: invalid value: integer `2147483648`, expected i32"},
        {role(R"(,"position":1,"permissions":3,"is_default":false,"color":16777215)"),
         written("16777215", "1", "3")},
        // array form: "managed_by" may be left out, "color" may not
        {arr + R"(255,1,3,false,")" U2 R"("])",
         "{" + head +
             R"(,"color":255,"position":1,"permissions":3,"is_default":false,"managed_by":")" U2
             R"("})"},
        {arr + R"(255,1,3,false])", written("255", "1", "3")},
        {arr + R"(null,1,3,false])", bare},
        {arr + R"(null,1,3])", "ERR: invalid length 5, expected struct Role with 7 elements"},
        {"[]", "ERR: invalid length 0, expected struct Role with 7 elements"},
        {arr + R"(null,1,3,false,null,1])", "ERR: trailing characters",
         "ERR: invalid length 8, expected 7 elements in sequence",
         "ERR: invalid length 8, expected fewer elements in array"},
    });
}

TEST(IdentityRecords, OrgUnitAndUserGroup) {
    const std::string unit =
        R"({"id":")" U1 R"(","parent_id":null,"name":"개발본부","position":1,"leader_id":null})";
    // "parent_id" and "leader_id" may be absent from an object, but the array form needs all five
    // elements, so a missing leader at the end is a length error.
    check_cases<OrgUnit>({
        {R"({"position":1,"name":"개발본부","id":")" U1 R"(","x":null})", unit},
        {R"({"id":")" U1 R"(","name":"개발본부"})", "ERR: missing field `position`"},
        {"{}", "ERR: missing field `id`"},
        {R"({"id":")" U1 R"("})", "ERR: missing field `name`"},
        {R"({"id":")" U1 R"(","parent_id":null,"parent_id":null})",
         "ERR: duplicate field `parent_id`", "", "ERR: missing field `name`"},
        {R"([")" U1 R"(",null,"개발본부",1,null])", unit},
        {R"([")" U1 R"(",null,"개발본부",1])",
         "ERR: invalid length 4, expected struct OrgUnit with 5 elements"},
        {R"([")" U1 R"(",")" U2 R"(","개발본부",2147483647,")" U2 R"("])",
         R"({"id":")" U1 R"(","parent_id":")" U2
         R"(","name":"개발본부","position":2147483647,"leader_id":")" U2 R"("})"},
        {R"([")" U1 R"(",null,"개발본부",2147483648,null])",
         "ERR: invalid value: integer `2147483648`, expected i32"},
    });
    const std::string group =
        R"({"id":")" U1
        R"(","handle":"backend","name":"백엔드","description":null,"member_ids":[]})";
    // "member_ids" is required and must be a list: an empty one is accepted, while an absent key
    // or null is not. "description" is the one key that may be left out of the object form.
    check_cases<UserGroup>({
        {R"({"id":")" U1 R"(","handle":"backend","name":"백엔드","member_ids":[]})", group},
        {R"({"id":")" U1 R"(","handle":"backend","name":"백엔드"})",
         "ERR: missing field `member_ids`"},
        {R"({"id":")" U1 R"(","handle":"backend","name":"백엔드","member_ids":null})",
         "ERR: invalid type: null, expected a sequence"},
        {R"({"description":null,"description":"x"})", "ERR: duplicate field `description`", "",
         "ERR: missing field `id`"},
        {R"({"id":")" U1 R"(","name":"백엔드"})", "ERR: missing field `handle`"},
        {R"([")" U1 R"(","backend","백엔드",null])",
         "ERR: invalid length 4, expected struct UserGroup with 5 elements"},
        {R"([")" U1 R"(","backend","백엔드","서버 팀",[")" U2 R"("]])",
         R"({"id":")" U1
         R"(","handle":"backend","name":"백엔드","description":"서버 팀","member_ids":[")" U2
         R"("]})"},
        {"[]", "ERR: invalid length 0, expected struct UserGroup with 5 elements"},
    });
    EXPECT_EQ(run<std::vector<OrgUnit>>(In::text, "[]"), "[]");
    // The same unit given twice comes back twice. Reading a list does not look for repeated ids.
    EXPECT_EQ(run<std::vector<OrgUnit>>(In::captured, "[" + unit + "," + unit + "]"),
              "[" + unit + "," + unit + "]");
}

// ---- Permission overwrites ----

std::string overwrite(const std::string& kind, const char* allow = "0") {
    // Both arguments are pasted in as raw JSON. A kind given as a string must bring its own
    // quotes, and "allow" is text so that a row can hold -1 or the largest u64.
    return R"({"kind":)" + kind + R"(,"target_id":")" U1 R"(","allow":)" + allow + R"(,"deny":0})";
}

// A kind may arrive as "user" or as {"user":null}, and both are written back as the plain string.
// Variant names must match in case.
TEST(PermissionOverwrites, ListFromResponseBodies) {
    using List = std::vector<PermissionOverwrite>;
    // The object shape must hold exactly one known name with null as its value. A second key, an
    // empty object, a number or null in its place ends in the reader's general "expected value".
    // The rows that break off show which message applies: input ending inside the braces is an
    // unfinished object, input ending right after the colon an unfinished value.
    struct {
        std::string body;
        std::string want;
    } cases[] = {
        {"[]", "[]"},
        {" [ ] \n", "[]"},
        {"[" + overwrite(R"({"user":null})", "18446744073709551615") + "]",
         "[" + overwrite(R"("user")", "18446744073709551615") + "]"},
        {R"([{"extra":[1,{"a":2}],"deny":1,"allow":2,"target_id":")" U1 R"(","kind":"role"}])",
         R"([{"kind":"role","target_id":")" U1 R"(","allow":2,"deny":1}])"},
        {R"([{"kind":"role","target_id":")" U1 R"(","allow":0}])", "ERR: missing field `deny`"},
        {R"([{"target_id":")" U1 R"(","deny":0}])", "ERR: missing field `kind`"},
        {"[" + overwrite(R"("user")", "-1") + "]",
         "ERR: invalid value: integer `-1`, expected u64"},
        {"[" + overwrite(R"("Role")") + "]",
         "ERR: unknown variant `Role`, expected `role` or `user`"},
        {"[" + overwrite("null") + "]", "ERR: expected value"},
        {"[" + overwrite("1") + "]", "ERR: expected value"},
        {"[" + overwrite(R"({"user":1})") + "]", "ERR: invalid type: integer `1`, expected unit"},
        {"[" + overwrite(R"({"user":null,"role":null})") + "]", "ERR: expected value"},
        {"[" + overwrite(R"({})") + "]", "ERR: expected value"},
        {"[" + overwrite(R"({1:null})") + "]", "ERR: key must be a string"},
        {"[" + overwrite(R"({"user" null})") + "]", "ERR: expected `:`"},
        {R"([{"kind":{)", "ERR: EOF while parsing an object"},
        {R"([{"kind":{"user")", "ERR: EOF while parsing an object"},
        {R"([{"kind":{"user":null)", "ERR: EOF while parsing an object"},
        {R"([{"kind":)", "ERR: EOF while parsing a value"},
        {"[] []", "ERR: trailing characters"},
        {"{}", "ERR: invalid type: map, expected a sequence"},
    };
    for (const auto& c : cases) {
        // All rows share one check, so the trace is what tells a failing row from the others.
        SCOPED_TRACE(c.body);
        // positions are the reader's; the message is what this record decides
        testing::expect_positioned(run<List>(In::bytes, c.body), c.want);
    }
}

// The same kind read as a command argument from a parsed document. Here faults name the argument
// and the command, and several are worded differently from those in a response body: null gives
// "expected value" there and "invalid type: null, expected string or map" here.
TEST(PermissionOverwrites, KindArgument) {
    struct {
        const char* args;
        std::string want;
    } cases[] = {
        {R"({"kind":"role"})", "role"},
        {R"({"kind":{"user":null}})", "user"},
        {R"({"kind":{"user":null,"role":null}})",
         "invalid args `kind` for command `set_overwrite`: invalid value: map, expected map with a "
         "single key"},
        {R"({"kind":{}})", "invalid args `kind` for command `set_overwrite`: invalid value: map, "
                           "expected map with a single key"},
        {R"({"kind":{"user":{}}})",
         "invalid args `kind` for command `set_overwrite`: invalid type: map, expected unit"},
        {R"({"kind":"USER"})", "invalid args `kind` for command `set_overwrite`: unknown variant "
                               "`USER`, expected `role` or `user`"},
        {R"({"kind":{"member":null}})", "invalid args `kind` for command `set_overwrite`: unknown "
                                        "variant `member`, expected `role` or `user`"},
        {R"({"kind":0})", "invalid args `kind` for command `set_overwrite`: invalid type: integer "
                          "`0`, expected string or map"},
        {R"({"kind":null})", "invalid args `kind` for command `set_overwrite`: invalid type: null, "
                             "expected string or map"},
        {R"({"kind":["role"]})", "invalid args `kind` for command `set_overwrite`: invalid type: "
                                 "sequence, expected string or map"},
        {R"({"Kind":"role"})", "invalid args `kind` for command `set_overwrite`: command "
                               "set_overwrite missing required key kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto doc = json::Document::parse(c.args);
        // Every row is well-formed JSON, so a fault under test can come only from read_arg. A
        // parse failure would end the whole test, leaving the later rows unchecked.
        ASSERT_TRUE(doc);
        auto got = json::read_arg<OverwriteKind>(*doc, "set_overwrite", "kind");
        // Brings success and failure down to one string, so a single column can hold either the
        // kind's name or the full error text.
        EXPECT_EQ(got ? std::string(overwrite_kind_text(*got)) : got.error(), c.want);
    }
    // Writing uses the plain string for this kind too, whichever shape was read.
    EXPECT_EQ(json::to_json(OverwriteKind::user), R"("user")");
}

// These values travel as plain integers in "permissions", "allow" and "deny", so a moved bit would
// change the meaning of numbers already in use.
TEST(Permissions, Table) {
    EXPECT_EQ(permission::ADMINISTRATOR, 1U);
    EXPECT_EQ(permission::SHARE_P2P, 65536U);
    // Bit 34 lies beyond 32 bits, so the shift has to start from a 64-bit one; shifting a plain
    // int that far is undefined where int has 32 bits.
    EXPECT_EQ(permission::CREATE_APPS, std::uint64_t{1} << 34);
    EXPECT_EQ(kPermissionBits[17].name, "USE_APPS");
    // the bits a channel's overwrites offer: 1, 4, 5, 10..17, 20..23
    EXPECT_EQ(kChannelPermissions, 0xF3FC32U);
    // ADMINISTRATOR is bit 0 and has to stay out of what a channel's overwrites offer.
    EXPECT_EQ(kChannelPermissions & permission::ADMINISTRATOR, 0U);
}

// ---- Do-not-disturb ----

DateTime at(const char* text) {
    // The texts passed in are expected to parse; value() is called without a check for failure.
    return parse_datetime(text).value();
}
TimeOfDay hm(std::uint8_t h, std::uint8_t m, std::uint8_t s = 0) {
    return {h, m, s};
}

// The hour may have one digit, but seconds, surrounding spaces, an empty part, a third digit and
// full-width digits are all refused. 23:59 is the last time accepted, so midnight is written 00:00
// and not 24:00.
TEST(DoNotDisturb, TimeOfDayTexts) {
    EXPECT_EQ(parse_hh_mm("00:00"), hm(0, 0));
    EXPECT_EQ(parse_hh_mm("23:59"), hm(23, 59));
    EXPECT_EQ(parse_hh_mm("7:05"), hm(7, 5));
    for (const char* bad : {"", "24:00", "12:60", "12:00:00", "12:00 ", " 12:00", "12",
                            "12:", ":30", "123:00", "12:345", "ab:cd", "12-30", "１２:００"})
        EXPECT_FALSE(parse_hh_mm(bad)) << bad;
}

// Two independent reasons can hold notifications back: "dnd_until" is compared with the instant
// `now`, the schedule with the local time of day. The local time is a separate argument and is not
// derived from `now`, so rows can vary it while `now` stays at noon UTC.
TEST(DoNotDisturb, Decision) {
    const DateTime now = at("2026-03-01T12:00:00Z");
    // For 22:00 to 07:00, 23:59:59 counts because it is past the start and 00:00 because it is
    // before the end, while 12:00 is neither. In the row with the +09:00 offset, 21:00:01 is
    // 12:00:01 UTC, one second after `now`, so it holds although the schedule does not cover noon.
    // The row with start "24:00" at 03:00 shows that one bad text voids both ends: the valid end
    // alone would have covered that time.
    struct {
        const char* start; // nullptr: no schedule
        const char* end;
        const char* until; // nullptr: no "dnd_until"
        TimeOfDay local;
        bool want;
    } cases[] = {
        {nullptr, nullptr, nullptr, hm(12, 0), false},
        // start before end: [start, end)
        {"09:00", "18:00", nullptr, hm(8, 59, 59), false},
        {"09:00", "18:00", nullptr, hm(9, 0), true},
        {"09:00", "18:00", nullptr, hm(17, 59, 59), true},
        {"09:00", "18:00", nullptr, hm(18, 0), false},
        // start after end: over midnight
        {"22:00", "07:00", nullptr, hm(21, 59), false},
        {"22:00", "07:00", nullptr, hm(22, 0), true},
        {"22:00", "07:00", nullptr, hm(23, 59, 59), true},
        {"22:00", "07:00", nullptr, hm(0, 0), true},
        {"22:00", "07:00", nullptr, hm(6, 59), true},
        {"22:00", "07:00", nullptr, hm(7, 0), false},
        {"22:00", "07:00", nullptr, hm(12, 0), false},
        // start equal to end holds nothing back
        {"10:00", "10:00", nullptr, hm(10, 0), false},
        {"10:00", "10:00", nullptr, hm(3, 0), false},
        // a text that is no time of day voids the schedule
        {"22:00:00", "07:00", nullptr, hm(23, 0), false},
        {"22:00", "7시", nullptr, hm(23, 0), false},
        {"", "07:00", nullptr, hm(3, 0), false},
        {"24:00", "07:00", nullptr, hm(3, 0), false},
        {"09:60", "18:00", nullptr, hm(12, 0), false},
        // "dnd_until" in the future holds back whatever the schedule says; past or now does not
        {nullptr, nullptr, "2026-03-01T12:00:01Z", hm(12, 0), true},
        {"01:00", "02:00", "2026-03-01T21:00:01+09:00", hm(12, 0), true},
        {"bad", "bad", "2026-03-01T13:00:00Z", hm(12, 0), true},
        {nullptr, nullptr, "2026-03-01T12:00:00Z", hm(12, 0), false},
        {nullptr, nullptr, "2020-01-01T00:00:00Z", hm(12, 0), false},
        {"11:00", "13:00", "2020-01-01T00:00:00Z", hm(12, 0), true},
    };
    for (const auto& c : cases) {
        // Null pointers are replaced by "-" because adding a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string(c.start ? c.start : "-") + " " + (c.end ? c.end : "-") + " " +
                     (c.until ? c.until : "-") + " " + std::to_string(c.local.hour) + ":" +
                     std::to_string(c.local.minute) + ":" + std::to_string(c.local.second));
        // A fresh profile for each row, so a schedule or "dnd_until" from an earlier row cannot
        // carry over.
        Profile p;
        // Only the start is tested, so a row must give both times or neither.
        if (c.start)
            p.dnd_schedule = DndSchedule{c.start, c.end};
        if (c.until)
            p.dnd_until = at(c.until);
        EXPECT_EQ(do_not_disturb(&p, now, c.local), c.want);
    }
    // A null profile is a valid argument and means that nothing is held back.
    EXPECT_FALSE(do_not_disturb(nullptr, now, hm(12, 0)));
}

} // namespace
} // namespace qz::protocol
