// Channel, command and bot records: their forms, defaults and texts on every input kind.
#include "qz/protocol/models/channel.hpp"
#include "record_cases.hpp"
#include "test_data.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace qz::protocol {
namespace {

using json::Document;

using testing::In;
using testing::kEveryInput;
using testing::run;

using testing::ids;
template <class T> void expect_cases(std::vector<testing::Case> cases) {
    testing::check_id_cases<T>(std::move(cases));
}

// A golden list in the written form reads back to itself, byte for byte, on every input.
template <class T> void expect_golden_round_trip(const char* name) {
    const std::string text = qz::test::read_data(name);
    ASSERT_FALSE(text.empty()) << name;
    for (In in : kEveryInput)
        EXPECT_EQ(run<T>(in, text), text) << name << " " << int(in);
}

TEST(ChannelRecords, GoldenListsRoundTrip) {
    expect_golden_round_trip<std::vector<Channel>>("channel_list.json");
    expect_golden_round_trip<std::vector<SlashCommand>>("channel_commands.json");
    expect_golden_round_trip<std::vector<ChannelModeration>>("channel_moderation.json");
    expect_golden_round_trip<std::vector<Webhook>>("channel_webhooks.json");
}

TEST(ChannelRecords, GoldenValuesAreTheRecords) {
    auto channels = json::from_bytes<std::vector<Channel>>(qz::test::read_data("channel_list.json"));
    ASSERT_TRUE(channels) << channels.error().to_string();
    ASSERT_EQ(channels->size(), 2u);
    const Channel& dm = (*channels)[0];
    EXPECT_EQ(dm.kind, ChannelKind::dm);
    ASSERT_EQ(dm.recipients.size(), 2u);
    EXPECT_EQ(dm.recipients[1].display_name, "배포 봇");
    EXPECT_TRUE(dm.recipients[1].is_bot);
    EXPECT_EQ(dm.my_permissions, UINT64_MAX);
    ASSERT_TRUE(dm.membership);
    EXPECT_TRUE(dm.membership->notify_all);
    EXPECT_FALSE(dm.category_id);
    const Channel& voice = (*channels)[1];
    EXPECT_EQ(voice.name, "회의실 \"A\"\\\n");
    EXPECT_EQ(voice.position, -7);
    EXPECT_TRUE(voice.category_id);

    // copies are independent values
    Channel copy = voice;
    copy.recipients.push_back(dm.recipients[0]);
    EXPECT_TRUE(voice.recipients.empty());
    EXPECT_NE(copy, voice);
}

// A channel with the required keys only, and its written form.
constexpr const char* kMinimal =
    R"({"id":"$A","kind":"text","name":"일반","position":3,"is_private":false,"recipients":[],"my_permissions":0})";
constexpr const char* kMinimalWritten =
    R"({"id":"$A","kind":"text","name":"일반","topic":null,"position":3,"is_private":false,"org_unit_id":null,"recipients":[],"my_permissions":0,"membership":null})";

// kMinimal with `extra` added after its last key.
std::string minimal_with(const std::string& extra) {
    std::string s = kMinimal;
    s.insert(s.size() - 1, "," + extra);
    return s;
}
std::string written_with(const std::string& extra) {
    std::string s = kMinimalWritten;
    s.insert(s.size() - 1, "," + extra);
    return s;
}

TEST(Channel, ObjectForm) {
    expect_cases<Channel>({
        {kMinimal, kMinimalWritten},
        // the category: left out when absent or null, last when present
        {minimal_with(R"("category_id":null)"), kMinimalWritten},
        {R"({"category_id":"$E",)" + std::string(kMinimal + 1), written_with(R"("category_id":"$E")")},
        {minimal_with(R"("topic":null,"org_unit_id":null,"membership":null)"), kMinimalWritten},
        {minimal_with(R"("membership":{"starred":false,"muted":true,"section_id":"$D"})"),
         R"({"id":"$A","kind":"text","name":"일반","topic":null,"position":3,"is_private":false,"org_unit_id":null,"recipients":[],"my_permissions":0,"membership":{"starred":false,"muted":true,"notify_all":false,"section_id":"$D"}})"},
        // required keys, the first missing one in declaration order named
        {R"({"id":"$A","position":1,"is_private":false,"recipients":[],"my_permissions":0})",
         "ERR: missing field `kind`"},
        {R"({"id":"$A","kind":"dm","name":"","position":1,"is_private":true,"my_permissions":0})",
         "ERR: missing field `recipients`"},
        {R"({"id":"$A","kind":"dm","name":"","position":1,"is_private":true,"Recipients":[],"my_permissions":0})",
         "ERR: missing field `recipients`"},
        {std::string(kMinimal).replace(std::string(kMinimal).find("[]"), 2, "null"),
         "ERR: invalid type: null, expected a sequence"},
        // integers: a negative position, the whole permission range
        {std::string(kMinimal).replace(std::string(kMinimal).find("3"), 1, "-2147483648"),
         std::string(kMinimalWritten).replace(std::string(kMinimalWritten).find("3"), 1, "-2147483648")},
        {std::string(kMinimal).replace(std::string(kMinimal).find(":0}"), 3, ":18446744073709551615}"),
         std::string(kMinimalWritten)
                 .replace(std::string(kMinimalWritten).find(":0,"), 3, ":18446744073709551615,")},
        {std::string(kMinimal).replace(std::string(kMinimal).find(":0}"), 3, ":-1}"),
         "ERR: invalid value: integer `-1`, expected u64"},
        // one recipient that fails fails the channel
        {std::string(kMinimal).replace(std::string(kMinimal).find("[]"), 2,
                                       R"([{"id":"$B","username":"u","display_name":"d","avatar_url":null}])"),
         "ERR: missing field `is_bot`"},
        {R"("$A")", "ERR: invalid type: string \"$A\", expected struct Channel"},
    });
}

TEST(Channel, KindForms) {
    auto with_kind = [](const std::string& kind) {
        std::string s = kMinimal;
        return s.replace(s.find(R"("text")"), 6, kind);
    };
    const std::string voice =
        std::string(kMinimalWritten).replace(std::string(kMinimalWritten).find("text"), 4, "voice");
    const char* unknown_text = "ERR: unknown variant `Text`, expected one of `text`, `voice`, `dm`";
    expect_cases<Channel>({
        {with_kind(R"("voice")"), voice},
        {with_kind(R"({"voice":null})"), voice},
        {with_kind(R"("Text")"), unknown_text},
        {with_kind(R"("DM")"), "ERR: unknown variant `DM`, expected one of `text`, `voice`, `dm`"},
        {with_kind(R"({"Text":null})"), unknown_text},
        {with_kind(R"({"voice":1})"), "ERR: invalid type: integer `1`, expected unit"},
        {with_kind(R"({"voice":{}})"), "ERR: invalid type: map, expected unit", voice,
         "ERR: invalid type: map, expected unit"},
        {with_kind("1"), "ERR: expected value",
         "ERR: invalid type: integer `1`, expected string or map"},
        {with_kind("[]"), "ERR: expected value", "ERR: invalid type: sequence, expected string or map"},
    });
}

TEST(Channel, KindAsCommandArgument) {
    auto arg = [](const char* args) {
        auto doc = Document::parse(args);
        EXPECT_TRUE(doc);
        auto kind = json::read_arg<ChannelKind>(*doc, "create_channel", "kind");
        return kind ? json::to_json(*kind) : kind.error();
    };
    EXPECT_EQ(arg(R"({"kind":"dm"})"), R"("dm")");
    EXPECT_EQ(arg(R"({"kind":{"voice":null}})"), R"("voice")");
    const std::string prefix = "invalid args `kind` for command `create_channel`: ";
    EXPECT_EQ(arg(R"({"kind":{}})"), prefix + "invalid value: map, expected map with a single key");
    EXPECT_EQ(arg(R"({"kind":{"text":null,"voice":null}})"),
              prefix + "invalid value: map, expected map with a single key");
    EXPECT_EQ(arg(R"({"kind":1})"), prefix + "invalid type: integer `1`, expected string or map");
    EXPECT_EQ(arg(R"({"kind":"Voice"})"),
              prefix + "unknown variant `Voice`, expected one of `text`, `voice`, `dm`");
}

TEST(Channel, ArrayForm) {
    const std::string ten = R"(["$A","dm","",null,0,true,null,[],5,null)";
    const std::string written =
        R"({"id":"$A","kind":"dm","name":"","topic":null,"position":0,"is_private":true,"org_unit_id":null,"recipients":[],"my_permissions":5,"membership":null)";
    const char* too_long_text = "ERR: trailing characters";
    expect_cases<Channel>({
        {ten + "]", written + "}"},
        {ten + R"(,"$E"])", written + R"(,"category_id":"$E"})"},
        {ten + ",null]", written + "}"},
        {R"(["$A","dm","",null,0,true,null,[],5])",
         "ERR: invalid length 9, expected struct Channel with 11 elements"},
        // the array ends where the recipients stand
        {R"(["$A","dm","",null,0,true,null])",
         "ERR: invalid length 7, expected struct Channel with 11 elements"},
        {"[]", "ERR: invalid length 0, expected struct Channel with 11 elements"},
        {ten + R"(,"$E",1])", too_long_text, "ERR: invalid length 12, expected 11 elements in sequence",
         "ERR: invalid length 12, expected fewer elements in array"},
    });
}

TEST(Channel, ArrayFormNested) {
    // recipients and membership in their own array forms; a recipient needs all five elements
    expect_cases<Channel>({
        {R"(["$A","dm","",null,0,true,null,[["$B","u","d",null,false]],5,[true,false,false,null]])",
         R"({"id":"$A","kind":"dm","name":"","topic":null,"position":0,"is_private":true,"org_unit_id":null,"recipients":[{"id":"$B","username":"u","display_name":"d","avatar_url":null,"is_bot":false}],"my_permissions":5,"membership":{"starred":true,"muted":false,"notify_all":false,"section_id":null}})"},
        {R"(["$A","dm","",null,0,true,null,[["$B","u","d",null]],5,null])",
         "ERR: invalid length 4, expected struct User with 5 elements"},
    });
}

TEST(ChannelMembership, Forms) {
    expect_cases<ChannelMembership>({
        {R"({"starred":true,"muted":false})",
         R"({"starred":true,"muted":false,"notify_all":false,"section_id":null})"},
        {R"({"muted":false,"starred":true,"notify_all":null})",
         "ERR: invalid type: null, expected a boolean"},
        {R"({"muted":false})", "ERR: missing field `starred`"},
        // notify_all is defaulted but section_id after it is not: the count names position 3
        {"[true,false,true,null]",
         R"({"starred":true,"muted":false,"notify_all":true,"section_id":null})"},
        {R"([false,true,false,"$D"])",
         R"({"starred":false,"muted":true,"notify_all":false,"section_id":"$D"})"},
        {"[true,false,true]", "ERR: invalid length 3, expected struct ChannelMembership with 4 elements"},
        {"[true,false]", "ERR: invalid length 3, expected struct ChannelMembership with 4 elements"},
        {"[true]", "ERR: invalid length 1, expected struct ChannelMembership with 4 elements"},
        {"[]", "ERR: invalid length 0, expected struct ChannelMembership with 4 elements"},
    });
}

TEST(Channel, ListFailsWhole) {
    const std::string bad = std::string(kMinimal).replace(std::string(kMinimal).find("false"), 5, "0");
    expect_cases<std::vector<Channel>>({
        {"[]", "[]"},
        {std::string("[") + kMinimal + "," + kMinimal + "]",
         std::string("[") + kMinimalWritten + "," + kMinimalWritten + "]"},
        {std::string("[") + kMinimal + "," + bad + "]",
         "ERR: invalid type: integer `0`, expected a boolean"},
        {"null", "ERR: invalid type: null, expected a sequence"},
        {kMinimal, "ERR: invalid type: map, expected a sequence"},
    });
}

// Categories and sections share their shape; only their names differ.
template <class T> class Grouping : public ::testing::Test {};
using GroupingTypes = ::testing::Types<ChannelCategory, SidebarSection>;
TYPED_TEST_SUITE(Grouping, GroupingTypes);

TYPED_TEST(Grouping, Forms) {
    const std::string name = std::is_same_v<TypeParam, ChannelCategory> ? "ChannelCategory"
                                                                         : "SidebarSection";
    expect_cases<TypeParam>({
        {R"({"position":-1,"name":"","id":"$A"})", R"({"id":"$A","name":"","position":-1})"},
        {R"({"id":"$A","name":"팀","position":2147483647,"x":{"y":[1,null]}})",
         R"({"id":"$A","name":"팀","position":2147483647})"},
        {R"({"id":"$A","name":"팀","position":-2147483648})",
         R"({"id":"$A","name":"팀","position":-2147483648})"},
        {R"({"id":"$A","name":"팀","position":2147483648})",
         "ERR: invalid value: integer `2147483648`, expected i32"},
        {R"({"id":"$A","name":"팀","position":1.5})",
         "ERR: invalid type: floating point `1.5`, expected i32"},
        {"{}", "ERR: missing field `id`"},
        {R"({"id":"$A"})", "ERR: missing field `name`"},
        {R"({"id":"$A","name":"팀"})", "ERR: missing field `position`"},
        {R"(["$A","팀",0])", R"({"id":"$A","name":"팀","position":0})"},
        {R"(["$A","팀"])", "ERR: invalid length 2, expected struct " + name + " with 3 elements"},
        {R"(["$A","팀",0,0])", "ERR: trailing characters",
         "ERR: invalid length 4, expected 3 elements in sequence",
         "ERR: invalid length 4, expected fewer elements in array"},
        {R"("팀")", "ERR: invalid type: string \"팀\", expected struct " + name},
        {"7", "ERR: invalid type: integer `7`, expected struct " + name},
    });
    expect_cases<std::vector<TypeParam>>({
        {"[]", "[]"},
        // duplicates of id and position are kept, in their order
        {R"([{"id":"$A","name":"b","position":1},["$A","a",1]])",
         R"([{"id":"$A","name":"b","position":1},{"id":"$A","name":"a","position":1}])"},
        {R"([{"id":"$A","name":"b","position":1},"x"])",
         "ERR: invalid type: string \"x\", expected struct " + name},
        {"null", "ERR: invalid type: null, expected a sequence"},
    });
}

constexpr const char* kOptionWritten =
    R"({"type":"string","name":"env","description":"","required":false,"choices":[],"options":[]})";

TEST(SlashCommand, ObjectForm) {
    const std::string bare = R"({"command":"/x","description":"d","usage_hint":null,"bot_id":null,"options":[],"channel_ids":[]})";
    expect_cases<SlashCommand>({
        {R"({"description":"d","command":"/x"})", bare},
        {R"({"command":"/x","description":"d","usage_hint":null,"bot_id":null})", bare},
        {R"({"command":"","description":""})",
         R"({"command":"","description":"","usage_hint":null,"bot_id":null,"options":[],"channel_ids":[]})"},
        {R"({"command":"/x","description":"d","extra":{"a":[{"b":{}}]},"options":[{"type":"string","name":"env"}]})",
         R"({"command":"/x","description":"d","usage_hint":null,"bot_id":null,"options":[)" +
             std::string(kOptionWritten) + R"(],"channel_ids":[]})"},
        // null is no list; the default applies only when the key is absent
        {R"({"command":"/x","description":"d","options":null})",
         "ERR: invalid type: null, expected a sequence"},
        {R"({"command":"/x","description":"d","channel_ids":null})",
         "ERR: invalid type: null, expected a sequence"},
        {R"({"command":"/x","description":"d","channel_ids":["$A","nope"]})",
         "ERR: UUID parsing failed: invalid character: found `n` at 1"},
        {R"({"command":"/x","description":"d","bot_id":"$A"})",
         R"({"command":"/x","description":"d","usage_hint":null,"bot_id":"$A","options":[],"channel_ids":[]})"},
        {R"({"Command":"/x","description":"d"})", "ERR: missing field `command`"},
        {R"({"command":"/x"})", "ERR: missing field `description`"},
        // array form: the two optional values must stand, the lists may be left off
        {R"(["/x","d",null,null])", bare},
        {R"(["/x","d",null,null,[["string","env"]],["$A"]])",
         R"({"command":"/x","description":"d","usage_hint":null,"bot_id":null,"options":[)" +
             std::string(kOptionWritten) + R"(],"channel_ids":["$A"]})"},
        {R"(["/x","d",null])", "ERR: invalid length 3, expected struct SlashCommand with 6 elements"},
        {"true", "ERR: invalid type: boolean `true`, expected struct SlashCommand"},
    });
}

TEST(SlashCommand, OptionsAndChoices) {
    auto with_option = [](const std::string& option) {
        return R"({"command":"/x","description":"d","options":[)" + option + "]}";
    };
    auto written_with = [](const std::string& option) {
        return R"({"command":"/x","description":"d","usage_hint":null,"bot_id":null,"options":[)" +
               option + R"(],"channel_ids":[]})";
    };
    const std::string user = R"({"type":"user","name":"who","description":"","required":false,"choices":[],"options":[]})";
    const char* unknown =
        "ERR: unknown variant `text`, expected one of `subcommand`, `string`, `integer`, `number`, "
        "`boolean`, `user`, `channel`";
    expect_cases<SlashCommand>({
        {with_option(R"({"type":"string","name":"env"})"), written_with(kOptionWritten)},
        {with_option(R"(["string","env"])"), written_with(kOptionWritten)},
        {with_option(R"({"type":{"user":null},"name":"who"})"), written_with(user)},
        {with_option(R"({"type":{"user":{}},"name":"who"})"), "ERR: invalid type: map, expected unit",
         written_with(user), "ERR: invalid type: map, expected unit"},
        {with_option(R"({"type":{"user":true},"name":"who"})"),
         "ERR: invalid type: boolean `true`, expected unit"},
        {with_option(R"({"type":"String","name":"env"})"),
         "ERR: unknown variant `String`, expected one of `subcommand`, `string`, `integer`, "
         "`number`, `boolean`, `user`, `channel`"},
        {with_option(R"({"Type":"string","name":"env"})"), "ERR: missing field `type`"},
        {with_option(R"({"type":"string"})"), "ERR: missing field `name`"},
        {with_option(R"({"type":"string","name":"env","description":null})"),
         "ERR: invalid type: null, expected a string"},
        {with_option(R"({"type":"string","name":"env","required":null})"),
         "ERR: invalid type: null, expected a boolean"},
        {with_option(R"({"type":"string","name":"env","required":"true"})"),
         "ERR: invalid type: string \"true\", expected a boolean"},
        {with_option(R"({"type":"string","name":"env","choices":null})"),
         "ERR: invalid type: null, expected a sequence"},
        {with_option(R"(["string"])"), "ERR: invalid length 1, expected struct CommandOption with 6 elements"},
        {with_option(R"("env")"), "ERR: invalid type: string \"env\", expected struct CommandOption"},
        // choices: both keys, the value always text
        {with_option(R"({"type":"integer","name":"n","choices":[{"name":"셋","value":"3"},["넷","4"]]})"),
         written_with(R"({"type":"integer","name":"n","description":"","required":false,"choices":[{"name":"셋","value":"3"},{"name":"넷","value":"4"}],"options":[]})")},
        {with_option(R"({"type":"integer","name":"n","choices":[{"name":"셋","value":3}]})"),
         "ERR: invalid type: integer `3`, expected a string"},
        {with_option(R"({"type":"integer","name":"n","choices":[{"name":"셋"}]})"),
         "ERR: missing field `value`"},
        {with_option(R"({"type":"integer","name":"n","choices":[["셋"]]})"),
         "ERR: invalid length 1, expected struct CommandChoice with 2 elements"},
        // one bad type deep in a subcommand fails the command
        {with_option(R"({"type":"subcommand","name":"a","options":[{"type":"subcommand","name":"b","options":[{"type":"text","name":"c"}]}]})"),
         unknown},
    });
    // ... and with it the whole list
    expect_cases<std::vector<SlashCommand>>({
        {"[" + with_option(R"({"type":"string","name":"env"})") + "," +
             with_option(R"({"type":"text","name":"c"})") + "]",
         unknown},
    });
}

// A command whose options nest `depth` subcommands deep.
std::string nested_command(int depth) {
    std::string s = R"({"command":"/n","description":"")";
    for (int i = 0; i < depth; ++i)
        s += R"(,"options":[{"type":"subcommand","name":"s")";
    s += R"(,"options":[])";
    for (int i = 0; i < depth; ++i)
        s += "}]";
    return s + "}";
}

TEST(SlashCommand, NestingBoundOnlyByTheReader) {
    // command object + (options array + option object) per level + the innermost options
    // array: 2 * depth + 2 levels, against the reader's limit of 127 nesting levels
    const std::string deep = nested_command(62);
    for (In in : kEveryInput) {
        const std::string got = run<SlashCommand>(in, deep);
        ASSERT_EQ(got.rfind("ERR", 0), std::string::npos) << got.substr(0, 200);
        EXPECT_EQ(std::count(got.begin(), got.end(), '{'), 63);
    }
    EXPECT_THAT(run<SlashCommand>(In::text, nested_command(63)),
                ::testing::StartsWith("ERR: recursion limit exceeded"));
}

TEST(ChannelModeration, Forms) {
    const std::string bare = R"({"channel_id":"$A","voice_approval":false,"voice_waiting":false,"owner_id":null,"moderators":[],"blocks":[]})";
    const char* length3 = "ERR: invalid length 3, expected struct ChannelModeration with 6 elements";
    expect_cases<ChannelModeration>({
        {R"({"channel_id":"$A","moderators":[],"blocks":[]})", bare},
        {R"({"blocks":[],"owner_id":null,"moderators":[],"channel_id":"$A"})", bare},
        {R"({"channel_id":"$A","voice_approval":true,"moderators":["$B"],"blocks":[{"user_id":"$C","mic":false,"camera":false}]})",
         R"({"channel_id":"$A","voice_approval":true,"voice_waiting":false,"owner_id":null,"moderators":["$B"],"blocks":[{"user_id":"$C","mic":false,"camera":false}]})"},
        {R"({"channel_id":"$A","voice_approval":null,"moderators":[],"blocks":[]})",
         "ERR: invalid type: null, expected a boolean"},
        {R"({"channel_id":"$A"})", "ERR: missing field `moderators`"},
        {R"({"channel_id":"$A","moderators":[]})", "ERR: missing field `blocks`"},
        {R"({"moderators":[]})", "ERR: missing field `channel_id`"},
        {R"({"channel_id":"$A","moderators":[],"blocks":[{"user_id":"$C","mic":true}]})",
         "ERR: missing field `camera`"},
        {R"({"channel_id":"$A","moderators":[null],"blocks":[]})",
         "ERR: invalid type: null, expected a formatted UUID string"},
        // the defaulted booleans may be left off, the owner may not
        {R"(["$A",true,false,null,[],[]])",
         R"({"channel_id":"$A","voice_approval":true,"voice_waiting":false,"owner_id":null,"moderators":[],"blocks":[]})"},
        {R"(["$A"])", length3},
        {R"(["$A",true])", length3},
        {R"(["$A",true,false])", length3},
        {R"(["$A",true,false,"$B"])",
         "ERR: invalid length 4, expected struct ChannelModeration with 6 elements"},
        {R"(["$A",true,false,"$B",[]])",
         "ERR: invalid length 5, expected struct ChannelModeration with 6 elements"},
        {"[]", "ERR: invalid length 0, expected struct ChannelModeration with 6 elements"},
        {R"(["$A",true,false,"$B",[],[["$C",true,true]],1])", "ERR: trailing characters",
         "ERR: invalid length 7, expected 6 elements in sequence",
         "ERR: invalid length 7, expected fewer elements in array"},
    });
}

TEST(VoiceParticipant, Forms) {
    expect_cases<VoiceParticipant>({
        {R"({"user_id":"$B","joined_at":"2024-03-01T09:00:00.5+09:00","channel_id":"$A"})",
         R"({"channel_id":"$A","user_id":"$B","joined_at":"2024-03-01T00:00:00.500Z"})"},
        {R"(["$A","$B","2024-03-01T00:00:00Z"])",
         R"({"channel_id":"$A","user_id":"$B","joined_at":"2024-03-01T00:00:00Z"})"},
        {R"({"channel_id":"$A","user_id":"$B"})", "ERR: missing field `joined_at`"},
        {R"({"user_id":"$B"})", "ERR: missing field `channel_id`"},
        {R"({"channel_id":"$A","user_id":"$B","joined_at":"어제"})",
         "ERR: input contains invalid characters"},
        {R"({"channel_id":"$A","user_id":"$B","joined_at":1709251200})",
         "ERR: invalid type: integer `1709251200`, expected an RFC 3339 formatted date and time "
         "string"},
        {R"(["$A","$B"])", "ERR: invalid length 2, expected struct VoiceParticipant with 3 elements"},
    });
    // the same user joining twice: both kept, nothing merges them
    expect_cases<std::vector<VoiceParticipant>>({
        {R"([["$A","$B","2024-03-01T00:00:00Z"],["$A","$B","2024-03-01T00:00:01Z"]])",
         R"([{"channel_id":"$A","user_id":"$B","joined_at":"2024-03-01T00:00:00Z"},{"channel_id":"$A","user_id":"$B","joined_at":"2024-03-01T00:00:01Z"}])"},
    });
}

TEST(Webhook, Forms) {
    const std::string bare = R"({"id":"$A","channel_id":"$B","name":"빌드","avatar_url":null,"created_by":null,"created_at":"2024-02-29T15:00:00Z","url":null,"pending_url":false})";
    expect_cases<Webhook>({
        {R"({"id":"$A","channel_id":"$B","name":"빌드","created_at":"2024-03-01T00:00:00+09:00"})", bare},
        {R"({"id":"$A","channel_id":"$B","name":"빌드","avatar_url":null,"created_by":null,"created_at":"2024-02-29T15:00:00Z","url":null})",
         bare},
        {R"({"id":"$A","channel_id":"$B","name":"빌드"})", "ERR: missing field `created_at`"},
        {R"({"created_at":"2024-02-29T15:00:00Z"})", "ERR: missing field `id`"},
        {R"({"id":"$A","created_at":"2024-02-29T15:00:00Z"})", "ERR: missing field `channel_id`"},
        {R"({"id":"$A","channel_id":"$B","name":"빌드","created_at":"2024-02-29T15:00:00Z","pending_url":null})",
         "ERR: invalid type: null, expected a boolean"},
        {R"({"id":"$A","channel_id":"$B","name":"빌드","created_at":"2024-02-29T15:00:00Z","pending_url":"true"})",
         "ERR: invalid type: string \"true\", expected a boolean"},
        {R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c","channel_id":"$B","name":"빌드","created_at":"2024-02-29T15:00:00Z"})",
         "ERR: UUID parsing failed: invalid group length in group 4: expected 12, found 11"},
        // array form: seven elements needed although the seventh is optional
        {R"(["$A","$B","빌드",null,null,"2024-02-29T15:00:00Z",null])", bare},
        {R"(["$A","$B","빌드",null,"$C","2024-02-29T15:00:00Z","https://h/x",true])",
         R"({"id":"$A","channel_id":"$B","name":"빌드","avatar_url":null,"created_by":"$C","created_at":"2024-02-29T15:00:00Z","url":"https://h/x","pending_url":true})"},
        {R"(["$A","$B","빌드",null,null,"2024-02-29T15:00:00Z"])",
         "ERR: invalid length 6, expected struct Webhook with 8 elements"},
        {R"(["$A","$B","빌드",null,null,"2024-02-29T15:00:00Z",null,false,0])",
         "ERR: trailing characters", "ERR: invalid length 9, expected 8 elements in sequence",
         "ERR: invalid length 9, expected fewer elements in array"},
    });
    expect_cases<std::vector<Webhook>>({
        {"[]", "[]"},
        {"[" + bare + R"(,{"id":"$A","channel_id":"$B","created_at":"2024-02-29T15:00:00Z"}])",
         "ERR: missing field `name`"},
    });
}

TEST(Webhook, AnswerMustEndAfterTheValue) {
    const std::string one = ids(R"({"id":"$A","channel_id":"$B","name":"n","created_at":"2024-02-29T15:00:00Z"})");
    EXPECT_TRUE(json::from_bytes<Webhook>(one + " \r\n\t"));
    auto trailing = json::from_bytes<Webhook>(one + " x");
    ASSERT_FALSE(trailing);
    EXPECT_THAT(trailing.error().to_string(), ::testing::StartsWith("trailing characters at line 1"));
    EXPECT_FALSE(json::from_bytes<std::vector<Webhook>>("[" + one + "]]"));
}

} // namespace
} // namespace qz::protocol
