// The argument readers, the answers and the errors, through the router as the page calls.
#include "commands/frame.hpp"
#include "support/app_fixture.hpp"

#include <gtest/gtest.h>

namespace qz::desktop::commands {
namespace {

// The quotes are part of the value, so a placeholder in the argument text becomes a complete JSON
// string.
constexpr const char* kId = "\"7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2\"";

// Replaces each $ID with the quoted id. The search starts over from the beginning every time,
// which ends only because the inserted text does not contain $ID itself.
std::string with_id(const std::string& s) {
    std::string out = s;
    for (auto at = out.find("$ID"); at != std::string::npos; at = out.find("$ID"))
        out.replace(at, 3, kId);
    return out;
}

// One table row. The pointers refer to string literals, so rows can be copied freely into the test
// generator.
struct ArgCase {
    const char* command;
    const char* args;
    const char* err; // the answer's "err" value as JSON
};

// Holds no state; each row builds its own AppFixture in the test body, so no row sees what another
// left behind.
class ArgumentErrors : public ::testing::TestWithParam<ArgCase> {};

// The fixture has nobody signed in, so these answers also show that arguments are read before the
// session is checked. The expected error is pasted in as raw JSON, so each row brings its own
// quotes and escapes.
TEST_P(ArgumentErrors, AnswerTheFirstFailingArgument) {
    testing::AppFixture f;
    const auto& c = GetParam();
    EXPECT_EQ(f.call(1, c.command, with_id(c.args)),
              std::string("{\"id\":1,\"err\":") + c.err + "}");
}

// 4294967296 is 2 to the power of 32, one above the u32 range, yet still an integer, so it is an
// invalid value and not an invalid type. 18446744073709551616 is 2 to the power of 64, too large
// for any 64-bit integer, so it is read as a floating point number and the message shows the
// rounded form. In the edit_message row content comes first in the text and is wrong too, but
// messageId is reported, since the order in the text does not matter.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentErrors,
    ::testing::Values(
        // Unsigned counts: no sign, no fraction, in range, no strings.
        ArgCase{
            "set_tray_unread", R"({"count":-1})",
            R"("invalid args `count` for command `set_tray_unread`: invalid value: integer `-1`, expected u32")"},
        ArgCase{
            "set_tray_unread", R"({"count":4294967296})",
            R"("invalid args `count` for command `set_tray_unread`: invalid value: integer `4294967296`, expected u32")"},
        ArgCase{
            "set_tray_unread", R"({"count":1.5})",
            R"("invalid args `count` for command `set_tray_unread`: invalid type: floating point `1.5`, expected u32")"},
        ArgCase{
            "set_tray_unread", R"({"count":"5"})",
            R"("invalid args `count` for command `set_tray_unread`: invalid type: string \"5\", expected u32")"},
        ArgCase{
            "begin_paste", R"({"name":"a","size":18446744073709551616,"contentType":"x"})",
            R"("invalid args `size` for command `begin_paste`: invalid type: floating point `18446744073709552000.0`, expected u64")"},
        // Missing, case-variant keys and non-object arguments all count as missing.
        ArgCase{
            "send_typing", R"({})",
            R"("invalid args `channelId` for command `send_typing`: command send_typing missing required key channelId")"},
        ArgCase{
            "send_typing", R"({"channelid":$ID})",
            R"("invalid args `channelId` for command `send_typing`: command send_typing missing required key channelId")"},
        ArgCase{
            "send_typing", R"([1,2])",
            R"("invalid args `channelId` for command `send_typing`: command send_typing missing required key channelId")"},
        ArgCase{
            "send_typing", R"("x")",
            R"("invalid args `channelId` for command `send_typing`: command send_typing missing required key channelId")"},
        // null for a required argument is its type error; two bad keys: the first in table order.
        ArgCase{
            "send_typing", R"({"channelId":null})",
            R"("invalid args `channelId` for command `send_typing`: invalid type: null, expected a formatted UUID string")"},
        ArgCase{
            "edit_message", R"({"content":5,"messageId":"zz","channelId":$ID})",
            R"("invalid args `messageId` for command `edit_message`: UUID parsing failed: invalid character: found `z` at 1")"},
        // Secrets: the type is named, the value never.
        ArgCase{
            "login", R"({"serverUrl":"https://h","login":"u","password":123456})",
            R"("invalid args `password` for command `login`: invalid type: integer, expected a string")"},
        ArgCase{
            "login",
            R"({"serverUrl":"https://h","login":"u","password":"p","autoLogin":true,"visibility":{"__channel":1},"otp":987654})",
            R"("invalid args `otp` for command `login`: invalid type: integer, expected a string")"},
        ArgCase{
            "login",
            R"({"serverUrl":"https://h","login":"u","password":"p","autoLogin":true,"visibility":{"__channel":1},"newPassword":["hunter2"]})",
            R"("invalid args `newPassword` for command `login`: invalid type: sequence, expected a string")"},
        // A channel argument must be a channel reference.
        ArgCase{
            "qr_poll", R"({"serverUrl":"https://h","pollKey":"k","visibility":7})",
            R"("invalid args `visibility` for command `qr_poll`: invalid type: integer `7`, expected a channel reference")"},
        // Records and enumerations use their own readers.
        ArgCase{
            "send_files", R"({"channelId":$ID,"tokens":[],"mode":"Server","content":""})",
            R"("invalid args `mode` for command `send_files`: unknown variant `Server`, expected `server` or `p2p`")"},
        ArgCase{
            "p2p_restart",
            R"({"target":{"channel_id":$ID,"message_id":$ID,"owner_id":$ID,"file":{"offer_id":$ID,"filename":"a.txt","content_type":"text/plain","size":3}}})",
            R"("invalid args `target` for command `p2p_restart`: missing field `also_in_channel`")"},
        ArgCase{
            "save_org_export", R"({"format":"XLSX","content":""})",
            R"("invalid args `format` for command `save_org_export`: unknown variant `XLSX`, expected one of `xlsx`, `csv`, `cp949`, `vcf`")"}));

TEST(Arguments, SignedOutRowsAnswerUnauthorizedOnlyAfterTheirArguments) {
    testing::AppFixture f;
    // With no session and no messageId, the missing argument is what gets reported.
    EXPECT_EQ(
        f.call(1, "delete_message", with_id(R"({"channelId":$ID})")),
        R"({"id":1,"err":"invalid args `messageId` for command `delete_message`: command delete_message missing required key messageId"})");
    // Now the arguments are complete and the unknown key extra is ignored, so the session check is
    // reached. Its error is an object with a code, while argument errors are plain strings.
    EXPECT_EQ(
        f.call(2, "delete_message", with_id(R"({"channelId":$ID,"messageId":$ID,"extra":[1]})")),
        R"({"id":2,"err":{"code":"unauthorized","message":"로그인이 필요합니다"}})");
}

TEST(Arguments, OptionalNullIsAbsent) {
    testing::AppFixture f;
    // Has to be the same id as kId, or the command would find no matching question.
    const auto id = protocol::parse_uuid("7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2").value();
    // The question must be asked before the call, because the command answers a question that is
    // already pending.
    auto q = f.login_choice.ask(id);
    // null and a missing "invisible" both answer the question without a choice.
    EXPECT_EQ(f.call(1, "choose_login_visibility", with_id(R"({"id":$ID,"invisible":null})")),
              R"({"id":1,"ok":null})");
    // The deadline is now, so nothing is waited for: the answer must already be there when the
    // call returns.
    auto answer = q.wait_until(std::chrono::steady_clock::now());
    // The outer optional says that an answer came, the inner one holds the choice. A timeout would
    // leave the outer empty, while a null choice leaves only the inner one empty.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
    // No question pending: still null.
    EXPECT_EQ(f.call(2, "choose_login_visibility", with_id(R"({"id":$ID,"invisible":true})")),
              R"({"id":2,"ok":null})");
}

TEST(Arguments, RepeatedKeyKeepsTheLastValue) {
    // The first value is a string and would give a type error for count. Getting the tray error
    // instead proves that the arguments passed.
    testing::AppFixture f;
    // The count 3 was read: the body ran (and found no tray in this fixture).
    EXPECT_EQ(f.call(1, "set_tray_unread", R"({"count":"x","count":3})"),
              R"({"id":1,"err":"tray unavailable"})");
}

TEST(Arguments, BytesPayloadFailsEveryKeyedArgument) {
    testing::AppFixture f;
    // Sent to the router directly because the message carries bytes in place of an arguments
    // object. The missing key then gets its own wording, different from that of an empty object.
    f.router.take_text(
        R"({"id":1,"invoke":"send_typing","bytes":"AAEC","headers":{"x-token":"t"}})", f.caller);
    EXPECT_EQ(
        f.page->answer(1),
        R"({"id":1,"err":"invalid args `channelId` for command `send_typing`: command send_typing expected a value for key channelId but the IPC call used a bytes payload"})");
}

TEST(Answers, ErrorsAndSessionInfoKeepTheirKeyOrder) {
    // A bare string becomes an error with the code file and the text unchanged.
    EXPECT_EQ(protocol::json::to_json(CmdError::from(std::string("x"))),
              R"({"code":"file","message":"x"})");
    // The server's own code and message pass through as they are; the status 409 does not appear
    // in the result.
    const auto api =
        CmdError::from(client::ClientError(client::ClientError::Api{409, "conflict", "이미 있음"}));
    EXPECT_EQ(api, (CmdError{"conflict", "이미 있음"}));
    const auto net =
        CmdError::from(client::ClientError(client::ClientError::Network{"refused", false}));
    EXPECT_EQ(net.code, "network");
    // Only the start is compared, so the test does not fix how the reason after it is worded.
    EXPECT_TRUE(net.message.starts_with("서버에 연결할 수 없습니다: ")) << net.message;
    // Shares the network code with a failed connection, but its message gets no text put in front.
    EXPECT_EQ(CmdError::from(client::ClientError(client::ClientError::Other{"잘못된 응답: x"})),
              (CmdError{"network", "잘못된 응답: x"}));
    // Compared as text because parsing would lose the key order, which is what is checked:
    // server_url comes before me.
    const auto json = protocol::json::to_json(SessionInfo{"https://h", {}});
    EXPECT_TRUE(json.starts_with(R"({"server_url":"https://h","me":{)")) << json;
}

TEST(Answers, ResolverAnswersOnce) {
    auto link = std::make_shared<testing::RecordingLink>();
    Resolver r(4, link);
    // The copy shares the answered state with the original. With a state of its own, the late
    // answer would go out as a second line for id 4.
    const Resolver copy = r;
    r.answer(Answer::null());
    copy.answer(Answer::text("late"));
    // Exactly one line was sent, and it is the first answer; the later one is dropped without an
    // error.
    EXPECT_EQ(link->lines(), std::vector<std::string>{R"({"id":4,"ok":null})"});
}

} // namespace
} // namespace qz::desktop::commands
