// Gateway records: the server event envelope in both key orders, every event kind, the payload
// rules, the ready snapshot, signalling records, client frames and the id maps.
#include "qz/protocol/gateway.hpp"
#include "record_cases.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qz::protocol::gateway {
namespace {

using ::testing::StartsWith;

using testing::ids;
// Takes the list by value so that a braced list at the call can be moved on. The texts may use $A
// to $D where ids belong.
template <class T> void expect_cases(std::vector<testing::Case> cases) {
    testing::check_id_cases<T>(std::move(cases));
}

// Turns success and failure alike into one string, so a case needs a single expected text. Written
// events start with a brace, so they cannot be mistaken for an error.
std::string event(std::string_view text) {
    auto ev = read_server_event(text);
    return ev ? write_server_event(*ev) : "ERR: " + ev.error().to_string();
}

// The event {"t":tag,"d":payload} read with its tag first and with its payload first: both
// give `want` (errors compared without their positions).
void expect_event(std::string_view tag, const std::string& payload, const std::string& want) {
    // The tag is pasted in without escaping, so it has to be a plain name.
    const std::string t = "\"t\":\"" + std::string(tag) + "\"";
    const std::string d = "\"d\":" + payload;
    // Both checks below sit in a shared helper, so a failure would not show which case it came
    // from without this trace.
    SCOPED_TRACE(d);
    // With the tag known, the payload can be read straight away as its kind. In the next check the
    // payload comes before its kind is known, so it has to be held until the tag arrives.
    testing::expect_positioned(event("{" + t + "," + d + "}"), want);
    testing::expect_positioned(event("{" + d + "," + t + "}"), want);
}

// One payload of one event kind. The expected text covers just the payload, and expect_payloads
// adds the envelope around it.
struct PayloadCase {
    std::string tag;
    // May contain $A to $D, which expect_payloads replaces with real ids before reading.
    std::string payload;
    std::string want; // the payload written back, or "ERR: ..."
};

// Runs each case through expect_event, and so in both key orders.
void expect_payloads(const std::vector<PayloadCase>& cases) {
    for (const auto& c : cases) {
        const std::string want = ids(c.want);
        // An error stands for the whole event and is passed on as it is. A payload is wrapped with
        // its tag first, the order the writer uses, even when the input had it last.
        expect_event(c.tag, ids(c.payload),
                     want.rfind("ERR: ", 0) == 0 ? want
                                                 : "{\"t\":\"" + c.tag + "\",\"d\":" + want + "}");
    }
}

// ---- Every kind, both key orders ----

// The kind at index I with default field values, written.
template <std::size_t I> std::string written_default() {
    // Selecting by index and not by type keeps the choice exact even where kinds have the same
    // shape. With no further arguments the alternative is value-initialised.
    return write_server_event(ServerEvent{ServerEvent::Variant{std::in_place_index<I>}});
}

// Builds the list from the variant itself, so a new kind is included without an edit here.
std::vector<std::string> every_kind_written() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        // The expansion keeps index order, so element i belongs to alternative i. The caller
        // depends on this when it pairs the element with name i.
        return std::vector<std::string>{written_default<I>()...};
    }
    (std::make_index_sequence<std::variant_size_v<ServerEvent::Variant>>{});
}

TEST(ServerEvent, EveryKindReadsAlikeWithTagOrPayloadFirst) {
    const auto all = every_kind_written();
    // A changed count stops the run before the loop indexes the name table. Adding or removing an
    // event kind means changing this number on purpose.
    ASSERT_EQ(all.size(), 54u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string& w = all[i];
        // The name comes from the EventKind table at the position of the variant alternative. The
        // two lists therefore have to stay in the same order.
        const std::string tag(qz_json_enum(json::Tag<EventKind>{}).names[i]);
        SCOPED_TRACE(w);
        const std::string t = "\"t\":\"" + tag + "\"";
        // Everything the writer puts before the payload; its length is used below to cut the
        // payload out.
        const std::string head = "{" + t + ",\"d\":";
        // Catches a name table and a variant that have drifted apart: the written event has to
        // open with the name found at the same index. The cuts below would be wrong otherwise.
        ASSERT_EQ(w.rfind("{" + t, 0), 0u);
        if (w == "{" + t + "}") { // a kind without data: "d" absent or null, in either place
            // The third input leaves "d" out and surrounds the tag with unknown keys, one of them
            // holding its own "t". The last is the array form, where the null cannot be left out.
            for (const std::string& in :
                 {"{" + t + ",\"d\":null}", "{\"d\":null," + t + "}",
                  "{\"x\":{\"t\":1}," + t + ",\"y\":[]}", "[\"" + tag + "\",null]"})
                EXPECT_EQ(event(in), w) << in;
            // Without a payload there is nothing to cut out or repeat.
            continue;
        }
        // The written text is head, payload and one closing brace, hence the 1. For
        // {"t":"activity_update","d":{"unseen":0}} that is 40 characters with a head of 27, so 40
        // - 27 - 1 = 12, the length of {"unseen":0}.
        const std::string p = w.substr(head.size(), w.size() - head.size() - 1);
        // ignored keys around, repeated, with "t" and "d" inside their values
        const std::string noise = "\"x\":{\"t\":1,\"d\":[2]},\"x\":null";
        // The same event as written, with its payload first, with ignored keys in all the gaps,
        // and as a two-element array. They have to give identical text, so the ignored keys leave
        // no trace.
        for (const std::string& in :
             {w, "{\"d\":" + p + "," + t + "}",
              "{" + noise + ",\"d\":" + p + "," + noise + "," + t + "," + noise + "}",
              "[\"" + tag + "\"," + p + "]"})
            EXPECT_EQ(event(in), w) << in;
        // A list has no keys of its own, so the checks on repeated keys below do not apply.
        if (p.front() != '{')
            continue; // a list payload
        // inside the payload: a repeated unknown key is skipped on both paths; a repeated
        // known key fails on both
        const std::string repeated = "{\"zz\":1,\"zz\":[18446744073709551615]," + p.substr(1);
        // The text was built by putting the zz keys and a comma before the rest of the payload.
        // That is valid JSON because a payload object has at least one key; an empty one would
        // leave a comma before the brace.
        expect_event(tag, repeated, w);
        // Takes the text between the opening brace and the first colon, quotes included. In
        // {"unseen":0} the colon is at 9, so 8 characters from position 1 give "unseen" in its
        // quotes.
        const std::string first_key = p.substr(1, p.find(':') - 1);
        // Drops the closing brace and adds the first key again with null, for example
        // {"unseen":0,"unseen":null}. Null would be a type error for many fields, so the expected
        // message also shows that the repeat is noticed before the second value is read.
        const std::string dup = p.substr(0, p.size() - 1) + "," + first_key + ":null}";
        // The message names the key without its quotes, so one character is cut from both ends.
        expect_event(tag, dup,
                     "ERR: duplicate field `" + first_key.substr(1, first_key.size() - 2) + "`");
    }
}

// Holding a payload must not round its numbers. The limits used here would change if they passed
// through a double, which is exact for integers only up to 2 to the power 53.
TEST(ServerEvent, ExactIntegersInsideAHeldPayload) {
    // 18446744073709551615 is 2 to the power 64 minus 1, the largest u64. It sits two objects
    // deep, inside a signal that has a tag of its own.
    const std::string bytes = ids(
        R"({"from":"$A","transfer_id":"$B","signal":{"type":"cloud_progress","bytes":18446744073709551615}})");
    expect_event("signal", bytes, "{\"t\":\"signal\",\"d\":" + bytes + "}");
    // Joins the lowest signed 32-bit value with the largest u64, so both sign and full width have
    // to survive in one record.
    const std::string me = ids(
        R"({"invisible":false,"visibility_revision":-2147483648,"user":{"id":"$A","username":"u","display_name":"d","avatar_url":null,"is_bot":false},"email":null,"role_ids":[],"permissions":18446744073709551615})");
    expect_event("me_update", me, "{\"t\":\"me_update\",\"d\":" + me + "}");
    // 4294967296 is one more than a u32 can hold. It has to be refused with its exact value in the
    // message, not wrapped round to 0.
    expect_event("activity_update", R"({"unseen":4294967296})",
                 "ERR: invalid value: integer `4294967296`, expected u32");
}

// ---- The envelope ----

TEST(ServerEvent, Envelope) {
    // Built from the name table, so that a new event kind does not break the expected messages.
    std::string unknown_list = "expected one of ";
    // The text ends in a space only before the first name, since later it ends in a backquote.
    // That picks between a bare name and one led by a comma.
    for (auto name : qz_json_enum(json::Tag<EventKind>{}).names)
        unknown_list += (unknown_list.back() == ' ' ? "`" : ", `") + std::string(name) + "`";
    struct E {
        std::string input, want;
    };
    const std::vector<E> cases = {
        {R"({"t":"heartbeat_ack","d":{}})",
         "ERR: invalid type: map, expected unit variant ServerEvent::HeartbeatAck"},
        {R"({"d":{},"t":"client_config_changed"})",
         "ERR: invalid type: map, expected unit variant ServerEvent::ClientConfigChanged"},
        {R"({"t":"ready"})", "ERR: missing field `d`"},
        {R"({"t":"channel_remove","x":1})", "ERR: missing field `d`"},
        {R"({"t":"message_create","d":null})", "ERR: invalid type: null, expected struct Message"},
        {R"({"t":"org_update","d":null})", "ERR: invalid type: null, expected a sequence"},
        {R"({"t":"org_update","d":[]})", R"({"t":"org_update","d":[]})"},
        {R"({"d":[]})", "ERR: missing field `t`"},
        {R"({})", "ERR: missing field `t`"},
        {R"({"t":"calendar_sync","t":"calendar_sync"})", "ERR: duplicate field `t`"},
        {R"({"t":"org_update","d":[],"t":1})", "ERR: duplicate field `t`"},
        {R"({"t":"org_update","d":[],"x":0,"d":[]})", "ERR: duplicate field `d`"},
        {R"({"d":[],"d":[],"t":"org_update"})", "ERR: duplicate field `d`"},
        {R"({"t":"calendar_sync","x":[1,}]})", "ERR: expected value"},
        {R"({"\u0074":"notices_\u0073ync"})", R"({"t":"notices_sync"})"},
        {R"({"t":"Ready","d":{}})", "ERR: unknown variant `Ready`, " + unknown_list},
        {R"({"t":"heartbeat_ack ","d":null})",
         "ERR: unknown variant `heartbeat_ack `, " + unknown_list},
        // an unknown tag is reported before any fault in a payload that came first
        {R"({"d":{"x":1,"x":2},"t":"nope"})", "ERR: unknown variant `nope`, " + unknown_list},
        {R"({"d":{"x":1},"t":"calendar_sync"})",
         "ERR: invalid type: map, expected unit variant ServerEvent::CalendarSync"},
        {R"({"d":{"x":},"t":"nope"})", "ERR: expected value"},
        {R"({"t":{"notify":null},"d":{"channel_id":"$A","message_id":"$B","reason":"dm"}})",
         R"({"t":"notify","d":{"channel_id":"$A","message_id":"$B","reason":"dm"}})"},
        {R"({"t":{"notify":null,"dm_hidden":null},"d":{}})", "ERR: expected value"},
        {R"({"t":{},"d":{}})", "ERR: expected value"},
        {R"({"t":null})", "ERR: expected value"},
        {R"({"t":["ready"]})", "ERR: expected value"},
        {R"(["heartbeat_ack",null])", R"({"t":"heartbeat_ack"})"},
        {R"(["heartbeat_ack"])",
         "ERR: invalid length 1, expected adjacently tagged enum ServerEvent"},
        {R"([])", "ERR: invalid length 0, expected adjacently tagged enum ServerEvent"},
        {R"(["heartbeat_ack",null,null])", "ERR: trailing characters"},
        {R"([{"heartbeat_ack":null},null])", "ERR: invalid type: map, expected variant identifier"},
        {R"(["role_remove",{"role_id":"$A"}])", R"({"t":"role_remove","d":{"role_id":"$A"}})"},
        {R"("ready")",
         "ERR: invalid type: string \"ready\", expected adjacently tagged enum ServerEvent"},
        {"12", "ERR: invalid type: integer `12`, expected adjacently tagged enum ServerEvent"},
        {"null", "ERR: invalid type: null, expected adjacently tagged enum ServerEvent"},
        {"", "ERR: EOF while parsing a value"},
        {" \t\r\n{\"t\":\"approvals_sync\"}\n ", R"({"t":"approvals_sync"})"},
        {R"({"t":"approvals_sync"} {})", "ERR: trailing characters"},
    };
    // Ids are filled in on both sides; the expected errors above leave out the position, which
    // expect_positioned allows for.
    for (const auto& c : cases)
        testing::expect_positioned(event(ids(c.input)), ids(c.want));
}

// Nesting counts from the start of the text, so a held payload does not begin again at zero.
// Without that, moving the payload before the tag would change how deep an input may go.
TEST(ServerEvent, NestingLimitCountsAHeldPayload) {
    // the envelope is level 1, the payload object level 2
    auto frame = [](int arrays, bool payload_first) {
        // Nested empty arrays: 3 gives [[[]]].
        const std::string deep = std::string(arrays, '[') + std::string(arrays, ']');
        // The deep value belongs to an unknown key and stands before channel_id, so the reader has
        // to get past it to find the required field.
        const std::string d = "\"d\":{\"x\":" + deep + ",\"channel_id\":\"" + ids("$A") + "\"}";
        const std::string t = "\"t\":\"channel_remove\"";
        return payload_first ? "{" + d + "," + t + "}" : "{" + t + "," + d + "}";
    };
    // The unknown key is gone from the output, so one expected text serves every accepted depth.
    const std::string ok = ids(R"({"t":"channel_remove","d":{"channel_id":"$A"}})");
    // Two levels for the envelope and payload plus 125 arrays make 127, the deepest that is
    // accepted here.
    EXPECT_EQ(event(frame(125, true)), ok);
    // One array more makes 128 levels and fails. The position is part of this message, so only its
    // beginning is compared.
    EXPECT_THAT(event(frame(126, true)), StartsWith("ERR: recursion limit exceeded at line 1"));
    EXPECT_EQ(event(frame(5000, false)), ok); // skipped unread, at any depth
}

TEST(ServerEvent, WriterPutsTheTagFirst) {
    // A kind without data is written with no "d" at all, not with a null.
    EXPECT_EQ(write_server_event(ServerEvent{ServerEvent::CalendarSync{}}),
              R"({"t":"calendar_sync"})");
    // No ids are set, so the written ones show the default of an id field.
    ServerEvent del{ServerEvent::MessageDelete{}};
    EXPECT_EQ(
        write_server_event(del),
        R"({"t":"message_delete","d":{"channel_id":"00000000-0000-0000-0000-000000000000","message_id":"00000000-0000-0000-0000-000000000000"}})");
    // Kind and tag both follow from the alternative held, with nothing set separately by the
    // caller.
    EXPECT_EQ(del.kind(), EventKind::message_delete);
    EXPECT_EQ(del.tag(), "message_delete");
    // get returns a pointer, null when another kind is held. DmReceipt has the same two fields as
    // MessageDelete in its written form, yet the next check shows that it is told apart.
    EXPECT_NE(del.get<ServerEvent::MessageDelete>(), nullptr);
    EXPECT_EQ(del.get<ServerEvent::DmReceipt>(), nullptr);
    // the gateway client builds presence events of its own
    const Uuid a = *parse_uuid(ids("$A"));
    // auto_away is not named here, keeps its default of false and is still written.
    EXPECT_EQ(
        write_server_event({ServerEvent::PresenceUpdate{.user_id = a, .online = true}}),
        ids(R"({"t":"presence_update","d":{"user_id":"$A","online":true,"auto_away":false}})"));
}

// ---- Payloads of the event kinds' own fields ----

TEST(ServerEventPayload, MessagesAndConversations) {
    // Of several missing fields the first declared is named: {} reports channel_id, and message_id
    // only once channel_id is there. An optional field such as unread_count may be absent or null,
    // comes out as null in both cases, and stays distinct from 0. The number 1e3 is a whole value
    // but counts as floating point, so a u32 refuses it. Payloads declared inside the event, such
    // as DmReceipt, refuse the array form.
    expect_payloads({
        {"message_delete", "{}", "ERR: missing field `channel_id`"},
        {"message_delete", R"({"channel_id":"$A"})", "ERR: missing field `message_id`"},
        // one shape, three kinds
        {"message_delete", R"({"message_id":"$B","channel_id":"$A"})",
         R"({"channel_id":"$A","message_id":"$B"})"},
        {"dm_receipt", R"({"message_id":"$B","channel_id":"$A"})",
         R"({"channel_id":"$A","message_id":"$B"})"},
        {"dm_hidden", R"({"message_id":"$B","channel_id":"$A"})",
         R"({"channel_id":"$A","message_id":"$B"})"},
        {"dm_receipt", R"(["$A","$B"])",
         "ERR: invalid type: sequence, expected struct variant ServerEvent::DmReceipt"},
        {"message_delete", R"({"channel_id":"$A","Message_id":"$B","message_id ":"$B"})",
         "ERR: missing field `message_id`"},
        {"message_delete", R"({"channel_id":"$A","message\u005fid":"$B"})",
         R"({"channel_id":"$A","message_id":"$B"})"},
        {"message_delete", R"({"channel_id":1,"message_id":"$B"})",
         "ERR: invalid type: integer `1`, expected a formatted UUID string"},
        {"thread_update", R"({"thread_id":"$A","channel_id":"$B","following":true,"unread":false})",
         R"({"thread_id":"$A","channel_id":"$B","following":true,"unread":false,"unread_count":null})"},
        {"thread_update",
         R"({"thread_id":"$A","channel_id":"$B","following":true,"unread":true,"unread_count":null})",
         R"({"thread_id":"$A","channel_id":"$B","following":true,"unread":true,"unread_count":null})"},
        {"thread_update",
         R"({"thread_id":"$A","channel_id":"$B","following":true,"unread":true,"unread_count":0})",
         R"({"thread_id":"$A","channel_id":"$B","following":true,"unread":true,"unread_count":0})"},
        {"thread_update", R"({"thread_id":"$A","channel_id":"$B","following":true})",
         "ERR: missing field `unread`"},
        {"thread_update", R"({"channel_id":"$B","unread":true})", "ERR: missing field `thread_id`"},
        {"thread_update",
         R"({"thread_id":"$A","channel_id":"$B","following":true,"unread":true,"unread_count":null,"unread_count":3})",
         "ERR: duplicate field `unread_count`"},
        {"thread_update", R"({"thread_id":"$A","channel_id":"$B","following":"yes","unread":true})",
         "ERR: invalid type: string \"yes\", expected a boolean"},
        {"activity_update", R"({"unseen":4294967295})", R"({"unseen":4294967295})"},
        {"activity_update", R"({"unseen":-1})", "ERR: invalid value: integer `-1`, expected u32"},
        {"activity_update", R"({"unseen":1.5})",
         "ERR: invalid type: floating point `1.5`, expected u32"},
        {"activity_update", R"({"unseen":1e3})",
         "ERR: invalid type: floating point `1000.0`, expected u32"},
        {"activity_update", R"({"unseen":"5"})", "ERR: invalid type: string \"5\", expected u32"},
        {"activity_update", R"({"unseen":null})", "ERR: invalid type: null, expected u32"},
        {"activity_update", R"({})", "ERR: missing field `unseen`"},
        {"reaction_update", R"({"channel_id":"$A","message_id":"$B","reactions":[]})",
         R"({"channel_id":"$A","message_id":"$B","reactions":[]})"},
        {"reaction_update",
         R"({"channel_id":"$A","message_id":"$B","reactions":[{"emoji":"👍","count":2,"user_ids":["$C"]},{"emoji":"x"}]})",
         "ERR: missing field `count`"},
        {"reaction_update", R"({"channel_id":"$A","message_id":"$B","reactions":null})",
         "ERR: invalid type: null, expected a sequence"},
        {"reaction_update", R"({"channel_id":"$A","message_id":"$B"})",
         "ERR: missing field `reactions`"},
        {"notify", R"({"channel_id":"$A","message_id":"$B","reason":"Mention"})",
         "ERR: unknown variant `Mention`, expected one of `dm`, `mention`, `channel`, `thread`"},
        {"notify", R"({"channel_id":"$A","message_id":"$B","reason":{"thread":null}})",
         R"({"channel_id":"$A","message_id":"$B","reason":"thread"})"},
        {"saved_remove", R"({"message_id":{"deep":[[{}]]},"id":"$C"})", R"({"id":"$C"})"},
        {"scheduled_remove", R"({"id":"$C"})", R"({"id":"$C"})"},
    });
    // the one difference between the paths: {"name":{}} for an enumeration only when held
    const std::string p = ids(R"({"channel_id":"$A","message_id":"$B","reason":{"dm":{}}})");
    // The tag comes first here, so the reason is read directly and the object in place of null is
    // refused. The message ends with a position, hence the prefix match.
    EXPECT_THAT(event("{\"t\":\"notify\",\"d\":" + p + "}"),
                StartsWith("ERR: invalid type: map, expected unit at line"));
    // The same payload, held until its tag arrives, is accepted, and the reason is written back in
    // its plain form "dm". This difference is why the case cannot go through expect_payloads,
    // which wants one result for both orders.
    EXPECT_EQ(event("{\"d\":" + p + ",\"t\":\"notify\"}"),
              ids(R"({"t":"notify","d":{"channel_id":"$A","message_id":"$B","reason":"dm"}})"));
}

TEST(ServerEventPayload, OrganisationAndWorkItems) {
    expect_payloads({
        {"channel_remove", R"({"channel_id":"$A"})", R"({"channel_id":"$A"})"},
        {"channel_remove", R"({"id":"$A"})", "ERR: missing field `channel_id`"},
        {"role_remove", R"({})", "ERR: missing field `role_id`"},
        {"role_remove", R"({"role_id":null})",
         "ERR: invalid type: null, expected a formatted UUID string"},
        {"group_remove", R"({"Group_id":"$A","group_id ":"$A"})", "ERR: missing field `group_id`"},
        {"group_remove", R"({"x":[{"y":null}],"gr\u006fup_id":"$A","z":null})",
         R"({"group_id":"$A"})"},
        {"channel_member_add", R"({"channel_id":"$A"})", "ERR: missing field `user_id`"},
        {"channel_member_add", R"({})", "ERR: missing field `channel_id`"},
        {"channel_member_remove", R"({"user_id":"$B","channel_id":"$A"})",
         R"({"channel_id":"$A","user_id":"$B"})"},
        {"task_remove", R"({"id":"$A","id":"$A"})", "ERR: duplicate field `id`"},
        {"task_remove", R"(["$A"])",
         "ERR: invalid type: sequence, expected struct variant ServerEvent::TaskRemove"},
        {"project_remove", R"({"id":"$A"})", R"({"id":"$A"})"},
        {"ai_suggestion_closed", R"({"id":"$A"})", R"({"id":"$A"})"},
        {"ai_suggestion_closed", R"({"id":"x"})",
         "ERR: UUID parsing failed: invalid character: found `x` at 1"},
        {"gtd_reviewed", R"({"at":"2024-03-01T09:00:00+09:00"})",
         R"({"at":"2024-03-01T00:00:00Z"})"},
        {"gtd_reviewed", R"({"at":"2024-03-01T09:00:00.5Z"})",
         R"({"at":"2024-03-01T09:00:00.500Z"})"},
        {"gtd_reviewed", R"({"at":"2024-03-01"})", "ERR: premature end of input"},
        {"gtd_reviewed", R"({"at":1709251200})",
         "ERR: invalid type: integer `1709251200`, expected an RFC 3339 formatted date and time "
         "string"},
        {"gtd_reviewed", R"({})", "ERR: missing field `at`"},
    });
}

TEST(ServerEventPayload, PresenceCallsAndVoice) {
    // A field with a default may be absent but not null: without auto_away a presence update reads
    // as false, and with null it fails. In presence_devices the same holds for the auto_away list,
    // while devices has to be there. Fields are written in declaration order however they arrive,
    // so a voice_move given as moved_by, channel_id, from_channel_id comes back reversed. The
    // record inside a signal has its own "type" tag, which may follow the fields it governs.
    expect_payloads({
        {"presence_update", R"({"user_id":"$A","online":true})",
         R"({"user_id":"$A","online":true,"auto_away":false})"},
        {"presence_update", R"({"online":true,"auto_away":null,"user_id":"$A"})",
         "ERR: invalid type: null, expected a boolean"},
        {"presence_update", R"({"user_id":"$A"})", "ERR: missing field `online`"},
        {"presence_update", R"({"User_id":"$A","online":true})", "ERR: missing field `user_id`"},
        {"presence_devices", R"({"devices":{}})", R"({"devices":{},"auto_away":[]})"},
        {"presence_devices", R"({"devices":{"$A":[]},"auto_away":["$A"]})",
         R"({"devices":{"$A":[]},"auto_away":["$A"]})"},
        {"presence_devices", R"({"auto_away":[]})", "ERR: missing field `devices`"},
        {"presence_devices", R"({"devices":{"$A":["web"]},"auto_away":null})",
         "ERR: invalid type: null, expected a sequence"},
        {"presence_devices", R"({"devices":{"not-a-uuid":["web"]}})",
         "ERR: UUID parsing failed: invalid character: found `n` at 1"},
        {"dm_call", R"({})", "ERR: missing field `channel_id`"},
        {"dm_call", R"({"channel_id":"$A","id":"$B","caller_id":"$C","callee_id":"$D"})",
         "ERR: missing field `status`"},
        {"dm_call",
         R"({"status":"ringing","callee_id":"$D","caller_id":"$C","id":"$B","channel_id":"$A"})",
         R"({"channel_id":"$A","id":"$B","caller_id":"$C","callee_id":"$D","status":"ringing"})"},
        {"typing_start", R"({"channel_id":"$A","user_id":"$B"})",
         R"({"channel_id":"$A","user_id":"$B"})"},
        {"voice_leave", R"({"channel_id":"$A","user_id":"$B"})",
         R"({"channel_id":"$A","user_id":"$B"})"},
        {"voice_move", R"({"channel_id":"$A","user_id":"$B"})",
         "ERR: missing field `from_channel_id`"},
        {"voice_move", R"(["$A","$B","$C"])",
         "ERR: invalid type: sequence, expected struct variant ServerEvent::VoiceMove"},
        {"voice_move", R"({"moved_by":"$C","channel_id":"$B","from_channel_id":"$A"})",
         R"({"from_channel_id":"$A","channel_id":"$B","moved_by":"$C"})"},
        {"signal", R"({"from":"$A","transfer_id":"$B","signal":{"sdp":"v=0","type":"offer"}})",
         R"({"from":"$A","transfer_id":"$B","signal":{"type":"offer","sdp":"v=0"}})"},
        {"signal", R"({"from":"$A","transfer_id":"$B","signal":{"type":"offer"}})",
         "ERR: missing field `sdp`"},
        {"signal", R"({"from":"$A","transfer_id":"$B"})", "ERR: missing field `signal`"},
    });
}

// ---- Enumerations and id maps ----

TEST(GatewayEnums, NamesAndForms) {
    // "unknown" is a name like the others and not a fallback: "phone" fails instead of turning
    // into it. Where a case has two expected texts, the ways of reading word the same refusal
    // differently.
    expect_cases<ClientDevice>({
        {R"("unknown")", R"("unknown")"},
        {R"("mob\u0069le")", R"("mobile")"},
        {R"("Web")",
         "ERR: unknown variant `Web`, expected one of `desktop`, `web`, `mobile`, `unknown`"},
        {R"("phone")",
         "ERR: unknown variant `phone`, expected one of `desktop`, `web`, `mobile`, `unknown`"},
        {"0", "ERR: expected value", "ERR: invalid type: integer `0`, expected string or map"},
    });
    // Names are compared character by character, so a space for the underscore or a leading space
    // is enough to fail.
    expect_cases<RejectReason>({
        {R"("no_connection")", R"("no_connection")"},
        {R"("no connection")", "ERR: unknown variant `no connection`, expected one of `offline`, "
                               "`unavailable`, `forbidden`, `busy`, `no_connection`"},
        {R"(" busy")", "ERR: unknown variant ` busy`, expected one of `offline`, `unavailable`, "
                       "`forbidden`, `busy`, `no_connection`"},
    });
    // The object form needs exactly one key, the name, with null as its value. An empty object and
    // one with two names both fail. The middle expected text for {"accepted":{}} is the lenient
    // result, matching what a held event payload gives for the reason of a notify event.
    expect_cases<DmCallStatus>({
        {R"({"accepted":null})", R"("accepted")"},
        {R"({"accepted":{}})", "ERR: invalid type: map, expected unit", R"("accepted")",
         "ERR: invalid type: map, expected unit"},
        {R"({"accepted":null,"ended":null})", "ERR: expected value",
         "ERR: invalid value: map, expected map with a single key"},
        {R"({})", "ERR: expected value", "ERR: invalid value: map, expected map with a single key"},
        {"1", "ERR: expected value", "ERR: invalid type: integer `1`, expected string or map"},
        {"null", "ERR: expected value", "ERR: invalid type: null, expected string or map"},
    });
    // Whatever form was read, an enumeration is written as a plain string.
    EXPECT_EQ(json::to_json(NotifyReason::thread), R"("thread")");
}

TEST(GatewayEnums, DeviceMap) {
    // Keys are compared as ids and not as text, so upper case, braces and the usual spelling all
    // lead to one entry. With "mobile" under one spelling and "unknown" under another, the later
    // list replaces the first; the two are not merged. Output follows the order of the ids, which
    // puts $B before $A here. Repeated devices inside a list are kept.
    expect_cases<DeviceMap>({
        {R"({})", R"({})"},
        {R"({"$A":["web","web","desktop"],"$B":[]})", R"({"$B":[],"$A":["web","web","desktop"]})"},
        // one entry per user, the later list kept, whatever the spelling of the id
        {R"({"67E55044-10B1-426F-9247-BB680E5FE0C8":["mobile"],"$A":["unknown"]})",
         R"({"$A":["unknown"]})"},
        {R"({"{67E55044-10B1-426F-9247-BB680E5FE0C8}":["web"]})", R"({"$A":["web"]})"},
        {R"({"$A":null})", "ERR: invalid type: null, expected a sequence"},
        {R"({"$A":["tv"]})",
         "ERR: unknown variant `tv`, expected one of `desktop`, `web`, `mobile`, `unknown`"},
        {R"({"user":[]})", "ERR: UUID parsing failed: invalid character: found `u` at 1"},
        {"null", "ERR: invalid type: null, expected a map"},
        {"[]", "ERR: invalid type: sequence, expected a map"},
    });
}

// ---- The ready snapshot ----

const std::string kMe =
    R"({"user":{"id":"$A","username":"u","display_name":"d","is_bot":false},"role_ids":[],"permissions":0})";
// What kMe becomes when written: the four fields it leaves out appear with their defaults, false,
// 0, null and null.
const std::string kMeOut =
    R"({"invisible":false,"visibility_revision":0,"user":{"id":"$A","username":"u","display_name":"d","avatar_url":null,"is_bot":false},"email":null,"role_ids":[],"permissions":0})";
// Eleven keys that, together with "me", are enough for a snapshot. The other seven of its 19
// fields have defaults.
const std::string kRequired =
    R"("channels":[],"members":[],"roles":[],"voice":[],"reads":[],"sections":[],"groups":[],"commands":[],"saved":[],"scheduled":[],"unread_threads":[])";

// The arguments are raw JSON for the three fields that the cases vary; with none given, this is
// the snapshot filled with defaults.
std::string ready_out(const std::string& badges = "{}", const std::string& unseen = "0",
                      const std::string& receipts = "{}") {
    // The fields stand in declaration order, which is also the element order that ready_array has
    // to follow.
    return R"({"me":)" + kMeOut +
           R"(,"channels":[],"members":[],"online_devices":{},"roles":[],"voice":[],"channel_moderation":[],"reads":[],"dm_receipts":)" +
           receipts +
           R"(,"sections":[],"categories":[],"groups":[],"org_units":[],"commands":[],"saved":[],"scheduled":[],"unread_threads":[],"activity_unseen":)" +
           unseen + R"(,"thread_badges":)" + badges + "}";
}

// The extra text goes in directly after the last required key, so it has to be empty or begin with
// a comma.
std::string ready_in(const std::string& extra) {
    return R"({"me":)" + kMe + "," + kRequired + extra + "}";
}

// An array form of n elements: the seventeen that it needs at most, then nulls.
std::string ready_array(std::size_t n) {
    // One value for each of the 19 fields, in declaration order. An object stands at the positions
    // of the maps, indexes 3, 8 and 18, because an empty list there would be a type error.
    const std::vector<std::string> fields = {kMe,  "[]", "[]", "{}", "[]", "[]", "[]",
                                             "[]", "{}", "[]", "[]", "[]", "[]", "[]",
                                             "[]", "[]", "[]", "0",  "{}"};
    std::string s = "[";
    // Past the end of the field list the elements are null. They serve only to make the array too
    // long, as with 20 elements.
    for (std::size_t i = 0; i < n; ++i)
        s += (i ? "," : "") + (i < fields.size() ? fields[i] : std::string("null"));
    return s + "]";
}

TEST(ReadyPayload, FieldsAndDefaults) {
    // The last two fields have defaults, so 17 elements are enough, and 16 fail at index 16,
    // unread_threads. With 3 elements the message says 4: index 3, online_devices, is filled by
    // its default, and index 4, roles, is the first that cannot be. A repeated field name is an
    // error in the first expected text, but a repeated id inside dm_receipts is a map key, and its
    // later value is kept. A badge is a pair of an id and a number and needs both.
    expect_cases<ReadyPayload>({
        {ready_in(""), ready_out()},
        {ready_in(R"(,"Me":1,"zz":{"a":[[{}]]})"), ready_out()},
        {R"({"roles":[],"x":1})", "ERR: missing field `me`"},
        {ready_in(R"(,"categories":null)"), "ERR: invalid type: null, expected a sequence"},
        {ready_in(R"(,"roles":[])"), "ERR: duplicate field `roles`", "", ready_out()},
        {ready_in(R"(,"activity_unseen":4294967295)"), ready_out("{}", "4294967295")},
        {ready_in(R"(,"activity_unseen":4294967296)"),
         "ERR: invalid value: integer `4294967296`, expected u32"},
        {ready_in(R"(,"activity_unseen":-1)"), "ERR: invalid value: integer `-1`, expected u32"},
        {ready_in(R"(,"activity_unseen":1.5)"),
         "ERR: invalid type: floating point `1.5`, expected u32"},
        {ready_in(R"(,"thread_badges":{"$B":["$C",0]})"), ready_out(R"({"$B":["$C",0]})")},
        {ready_in(R"(,"thread_badges":{"$B":["$C"]})"),
         "ERR: invalid length 1, expected a tuple of size 2"},
        {ready_in(R"(,"thread_badges":{"$B":["$C",1,2]})"), "ERR: trailing characters",
         "ERR: invalid length 3, expected 2 elements in sequence",
         "ERR: invalid length 3, expected fewer elements in array"},
        {ready_in(R"(,"thread_badges":{"$B":{"channel_id":"$C"}})"),
         "ERR: invalid type: map, expected a tuple of size 2"},
        {ready_in(R"(,"dm_receipts":{"$B":"$C","$B":"$D"})"),
         ready_out("{}", "0", R"({"$B":"$D"})")},
        {ready_in(R"(,"dm_receipts":{"chan":"$C"})"),
         "ERR: UUID parsing failed: invalid character: found `h` at 2"},
        {ready_in(R"(,"dm_receipts":null)"), "ERR: invalid type: null, expected a map"},
        {"true", "ERR: invalid type: boolean `true`, expected struct ReadyPayload"},
        // the array form
        {ready_array(17), ready_out()},
        {ready_array(19), ready_out()},
        {ready_array(16), "ERR: invalid length 16, expected struct ReadyPayload with 19 elements"},
        {ready_array(3), "ERR: invalid length 4, expected struct ReadyPayload with 19 elements"},
        {ready_array(20), "ERR: trailing characters",
         "ERR: invalid length 20, expected 19 elements in sequence",
         "ERR: invalid length 20, expected fewer elements in array"},
    });
    // The same snapshot as the payload of an event, so the defaults also have to be filled in when
    // it is held before its tag.
    expect_event("ready", ids(ready_in("")), "{\"t\":\"ready\",\"d\":" + ids(ready_out()) + "}");
}

TEST(ReadyPayload, EveryListAndMapFilledReadsAlikeOnBothPaths) {
    const Uuid a = *parse_uuid(ids("$A"));
    const Uuid b = *parse_uuid(ids("$B"));
    // Begins with defaults and then puts at least one entry in every list and map, so that no
    // element type goes unread. A new list or map in the snapshot should get an entry here too.
    ReadyPayload p;
    // The largest u64, placed at two depths together with the next line, to show that it is not
    // rounded inside a large record.
    p.me.permissions = 18446744073709551615u;
    p.channels.emplace_back().my_permissions = 18446744073709551615u;
    p.members.emplace_back();
    // The repeated device is deliberate: the list has to keep both its order and its duplicates.
    p.online_devices[a] = {ClientDevice::web, ClientDevice::web, ClientDevice::mobile};
    // A user with no devices is still an entry and must not be dropped when written.
    p.online_devices[b] = {};
    p.roles.emplace_back();
    p.voice.emplace_back();
    p.channel_moderation.emplace_back();
    p.reads.emplace_back();
    p.dm_receipts[a] = b;
    p.sections.emplace_back();
    p.categories.emplace_back();
    p.groups.emplace_back();
    p.org_units.emplace_back();
    p.commands.emplace_back();
    p.saved.emplace_back();
    p.scheduled.emplace_back();
    p.unread_threads = {a, b};
    p.activity_unseen = 7;
    // A pair of an id and a count, written as a two-element array.
    p.thread_badges[b] = {a, 3};
    // The expected text comes from the writer itself, so what follows checks that reading and
    // writing again changes nothing. It would not notice a field that the writer leaves out.
    const std::string w = json::to_json(p);
    // Input and expected text are the same string.
    expect_cases<ReadyPayload>({{w, w}});
    // The same text again inside an event, once read directly and once held.
    expect_event("ready", w, "{\"t\":\"ready\",\"d\":" + w + "}");
}

// ---- Signalling records ----

TEST(RtcSignal, FormsAndFields) {
    // The eleven names in index order. The order matters below, where a number in place of the
    // name picks by index.
    const std::string tags =
        "expected one of `request`, `offer`, `answer`, `candidate`, `reject`, `cancel`, `relay`, "
        "`cloud_request`, `cloud_progress`, `cloud_ready`, `cloud_failed`";
    // Keys that the chosen kind does not have are ignored, so a cancel may carry an sdp of the
    // wrong type. In the array form the tag is not counted: ["answer"] has length 0, and
    // ["candidate","c"] has 1 of 3, since optional fields need their null there. A numeric tag is
    // refused in the first expected text but works as an index in the second: 3 is candidate,
    // counting request as 0, and 11 is one past the end. The line index is a u16, so 65535 is read
    // and 65536 is not.
    expect_cases<RtcSignal>({
        {R"({"type":"cancel"})", R"({"type":"cancel"})"},
        {R"({"reason":"busy","type":"cancel","sdp":1})", R"({"type":"cancel"})"},
        {R"({"sdp":"v=0","type":"offer"})", R"({"type":"offer","sdp":"v=0"})"},
        {R"({"type":"candidate","candidate":"c"})",
         R"({"type":"candidate","candidate":"c","sdp_mid":null,"sdp_mline_index":null})"},
        {R"({"type":"candidate","candidate":"c","sdp_mid":"0","sdp_mline_index":65535})",
         R"({"type":"candidate","candidate":"c","sdp_mid":"0","sdp_mline_index":65535})"},
        {R"({"type":"candidate","candidate":"c","sdp_mline_index":65536})",
         "ERR: invalid value: integer `65536`, expected u16"},
        {R"({"type":"candidate","candidate":"c","sdp_mline_index":-1})",
         "ERR: invalid value: integer `-1`, expected u16"},
        {R"({"type":"request","offer_id":"$A","sdp":"x"})",
         R"({"type":"request","offer_id":"$A"})"},
        {R"({"type":"Offer","sdp":"x"})", "ERR: unknown variant `Offer`, " + tags},
        {R"({"type":"offer"})", "ERR: missing field `sdp`"},
        {R"({"type":"request","offer_id":"$A","offer_id":"$A"})", "ERR: duplicate field `offer_id`",
         "", R"({"type":"request","offer_id":"$A"})"},
        {R"({"type":"relay","type":"relay"})", "ERR: duplicate field `type`", "",
         R"({"type":"relay"})"},
        {R"({"sdp":"x"})", "ERR: missing field `type`"},
        {R"(["answer","v=0"])", R"({"type":"answer","sdp":"v=0"})"},
        {R"(["answer"])",
         "ERR: invalid length 0, expected struct variant RtcSignal::Answer with 1 element"},
        {R"(["relay"])", R"({"type":"relay"})"},
        {R"(["relay",1])", "ERR: invalid length 1, expected 0 elements in sequence"},
        {R"(["candidate","c",null,null])",
         R"({"type":"candidate","candidate":"c","sdp_mid":null,"sdp_mline_index":null})"},
        {R"(["candidate","c"])",
         "ERR: invalid length 1, expected struct variant RtcSignal::Candidate with 3 elements"},
        {R"([])", "ERR: missing field `type`"},
        {R"({"type":3,"candidate":"c"})",
         "ERR: invalid type: integer `3`, expected variant identifier",
         R"({"type":"candidate","candidate":"c","sdp_mid":null,"sdp_mline_index":null})"},
        {R"({"type":11})", "ERR: invalid type: integer `11`, expected variant identifier",
         "ERR: invalid value: integer `11`, expected variant index 0 <= i < 11"},
        {R"({"type":true})", "ERR: invalid type: boolean `true`, expected variant identifier"},
        {R"("cancel")",
         "ERR: invalid type: string \"cancel\", expected internally tagged enum RtcSignal"},
        {R"({"type":"cloud_progress","bytes":0})", R"({"type":"cloud_progress","bytes":0})"},
        {R"({"type":"cloud_progress","bytes":-1})",
         "ERR: invalid value: integer `-1`, expected u64"},
        {R"({"type":"cloud_progress","bytes":0.5})",
         "ERR: invalid type: floating point `0.5`, expected u64"},
        {R"({"type":"reject","reason":{"busy":{}}})", R"({"type":"reject","reason":"busy"})"},
        {R"({"type":"reject","reason":"Busy"})",
         "ERR: unknown variant `Busy`, expected one of `offline`, `unavailable`, `forbidden`, "
         "`busy`, `no_connection`"},
        {R"({"type":"cloud_ready","attachment":{"id":"$A","filename":"a.pdf","content_type":"application/pdf","size":3}})",
         R"({"type":"cloud_ready","attachment":{"id":"$A","filename":"a.pdf","content_type":"application/pdf","size":3}})"},
        {R"({"type":"cloud_ready","attachment":{"id":"$A","filename":"a.pdf","content_type":"application/pdf"}})",
         "ERR: missing field `size`"},
        {R"({"type":"cloud_failed","message":"업로드 실패"})",
         R"({"type":"cloud_failed","message":"업로드 실패"})"},
        {R"({"type":"cloud_failed","message":1})",
         "ERR: invalid type: integer `1`, expected a string"},
    });
}

// ---- Client frames ----

TEST(ClientFrame, Writes) {
    const Uuid a = *parse_uuid(ids("$A"));
    const Uuid b = *parse_uuid(ids("$B"));
    // A frame is named by "op" where an event uses "t", and its fields stand beside that key
    // without a "d" around them.
    EXPECT_EQ(write_client_frame({ClientFrame::Heartbeat{}}), R"({"op":"heartbeat"})");
    // False is written out and not left off as a default.
    EXPECT_EQ(write_client_frame({ClientFrame::Idle{false}}), R"({"op":"idle","idle":false})");
    EXPECT_EQ(write_client_frame({ClientFrame::Typing{a}}),
              ids(R"({"op":"typing","channel_id":"$A"})"));
    // The signal keeps its own "type" tag inside the frame. An empty sdp_mid is written as null,
    // while a line index of 0 stays 0, so the two remain distinct.
    EXPECT_EQ(
        write_client_frame({ClientFrame::Signal{a, b, rtc::Candidate{"c", std::nullopt, 0}}}),
        ids(R"({"op":"signal","to":"$A","transfer_id":"$B","signal":{"type":"candidate","candidate":"c","sdp_mid":null,"sdp_mline_index":0}})"));
    EXPECT_EQ(write_client_frame({ClientFrame::Identify{"a\"b\\c\n\x01"}}),
              R"({"op":"identify","token":"a\"b\\c\n\u0001"})");
}

} // namespace
} // namespace qz::protocol::gateway
