// REST answers read whole from their bodies: the trailing rule, defaults and their written form,
// the relay policy's names, and the error body.
#include "qz/protocol/api_responses.hpp"

#include "record_cases.hpp"

namespace qz::protocol::api {
namespace {

using testing::Case;
using testing::check_cases;
using testing::Positions;

const std::string kDefaultConfig =
    R"({"max_upload_bytes":0,"ice_servers":[],"p2p_relay":"auto","p2p_relay_max_mb":0,"p2p_restart":false})";

// The answer as the API client reads it: the whole body, with the error's position.
template <class T> std::string body(std::string_view bytes) {
    auto got = json::from_bytes<T>(bytes);
    if (!got)
        return "ERR: " + got.error().to_string();
    return json::to_json(*got);
}

TEST(ClientConfig, DefaultsAndRequiredKeys) {
    check_cases<ClientConfig, Positions::ignored>({
        {R"({"max_upload_bytes":0,"ice_servers":[]})", kDefaultConfig},
        {R"({"ice_servers":[]})", "ERR: missing field `max_upload_bytes`"},
        {R"({})", "ERR: missing field `max_upload_bytes`"},
        {R"({"p2p_relay":"always","p2p_relay_max_mb":4294967295,"p2p_restart":true,"ice_servers":[{"urls":["stun:s.example:3478"]},{"urls":["turn:t.example"],"username":"u","credential":"c"}],"max_upload_bytes":18446744073709551615})",
         R"({"max_upload_bytes":18446744073709551615,"ice_servers":[{"urls":["stun:s.example:3478"],"username":null,"credential":null},{"urls":["turn:t.example"],"username":"u","credential":"c"}],"p2p_relay":"always","p2p_relay_max_mb":4294967295,"p2p_restart":true})"},
        {R"({"max_upload_bytes":0,"ice_servers":[],"p2p_relay":"Auto"})",
         "ERR: unknown variant `Auto`, expected one of `auto`, `always`, `off`"},
        {R"({"max_upload_bytes":0,"ice_servers":[],"p2p_relay":null})",
         "ERR: expected value", "ERR: invalid type: null, expected string or map"},
        {R"({"max_upload_bytes":0,"ice_servers":[],"p2p_relay":{"off":null}})",
         R"({"max_upload_bytes":0,"ice_servers":[],"p2p_relay":"off","p2p_relay_max_mb":0,"p2p_restart":false})"},
        {R"({"max_upload_bytes":0,"ice_servers":[],"p2p_relay_max_mb":4294967296})",
         "ERR: invalid value: integer `4294967296`, expected u32"},
        {R"({"max_upload_bytes":0,"ice_servers":[],"p2p_relay_max_mb":-1})",
         "ERR: invalid value: integer `-1`, expected u32"},
        {R"({"max_upload_bytes":0,"ice_servers":[{}]})", "ERR: missing field `urls`"},
        // positional: the defaulted tail may be left off
        {"[5,[]]", R"({"max_upload_bytes":5,"ice_servers":[],"p2p_relay":"auto","p2p_relay_max_mb":0,"p2p_restart":false})"},
        {R"([5,[[[],null,null]],"off",7])",
         R"({"max_upload_bytes":5,"ice_servers":[{"urls":[],"username":null,"credential":null}],"p2p_relay":"off","p2p_relay_max_mb":7,"p2p_restart":false})"},
        {"[5]", "ERR: invalid length 1, expected struct ClientConfig with 5 elements"},
        {R"([5,[],"auto",0,false,1])", "ERR: trailing characters",
         "ERR: invalid length 6, expected 5 elements in sequence",
         "ERR: invalid length 6, expected fewer elements in array"},
        {R"([5,[[["stun:x"]]]])", "ERR: invalid length 1, expected struct IceServer with 3 elements"},
    });
}

TEST(ClientConfig, RelayLimit) {
    ClientConfig config;
    EXPECT_EQ(relay_limit_bytes(config), std::nullopt);
    config.p2p_relay_max_mb = 100;
    EXPECT_EQ(relay_limit_bytes(config), 104857600u);
    config.p2p_relay_max_mb = 4294967295u;
    EXPECT_EQ(relay_limit_bytes(config), 4294967295ull * 1048576);
}

TEST(WholeBody, OnlyWhitespaceAroundTheValue) {
    EXPECT_EQ(body<ClientConfig>(" \t\r\n{\"max_upload_bytes\":0,\"ice_servers\":[]}\n \n"),
              kDefaultConfig);
    EXPECT_EQ(body<ClientConfig>(R"({"max_upload_bytes":0,"ice_servers":[]},)"),
              "ERR: trailing characters at line 1 column 40");
    EXPECT_EQ(body<ClientConfig>("{\"max_upload_bytes\":0,\"ice_servers\":[]}\n{}"),
              "ERR: trailing characters at line 2 column 1");
    EXPECT_EQ(body<ClientConfig>("\xEF\xBB\xBF{\"max_upload_bytes\":0,\"ice_servers\":[]}"),
              "ERR: expected value at line 1 column 1");
    EXPECT_EQ(body<ClientConfig>(R"({"max_upload_bytes":0,"ice_servers":[],"extra":{"a":[1,2]}})"),
              kDefaultConfig);
    EXPECT_EQ(body<ClientConfig>(R"({"max_upload_bytes":0,"ice_servers":[],"extra":{"a":[1,2}})"),
              "ERR: expected `,` or `]` at line 1 column 57");
    for (const char* empty : {"", "  \n\t"}) {
        EXPECT_EQ(body<ClientConfig>(empty).rfind("ERR: EOF while parsing a value", 0), 0u) << empty;
        EXPECT_EQ(body<ErrorBody>(empty).rfind("ERR: EOF while parsing a value", 0), 0u) << empty;
        EXPECT_EQ(body<QrLogin>(empty).rfind("ERR: EOF while parsing a value", 0), 0u) << empty;
    }
}

#define ME                                                                                         \
    R"({"invisible":false,"visibility_revision":2,"user":{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","username":"minji","display_name":"강민지","avatar_url":null,"is_bot":false},"email":null,"role_ids":[],"permissions":3})"

TEST(LoginResponse, TokenAndOwnRecord) {
    check_cases<LoginResponse, Positions::ignored>({
        {R"({"me":)" ME R"(,"token":"tok"})", R"({"token":"tok","me":)" ME "}"},
        {R"(["tok",)" ME "]", R"({"token":"tok","me":)" ME "}"},
        {"{}", "ERR: missing field `token`"},
        // a damaged own record fails the whole answer
        {R"({"token":"tok","me":{"user":null}})", "ERR: invalid type: null, expected struct User"},
        {"null", "ERR: invalid type: null, expected struct LoginResponse"},
    });
}

TEST(QrPollResponse, NullMeansNotYetApproved) {
    const struct {
        const char* input;
        std::string want;
    } cases[] = {
        {"null", "null"},
        {" \r\n null \n\t", "null"},
        {R"({"token":"tok","me":)" ME "}", R"({"token":"tok","me":)" ME "}"},
        {"nul", "ERR: EOF while parsing a value at line 1 column 3"},
        {"nulx", "ERR: expected ident at line 1 column 4"},
        {"null null", "ERR: trailing characters at line 1 column 6"},
        {"null,", "ERR: trailing characters at line 1 column 5"},
        {"{}", "ERR: missing field `token` at line 1 column 2"},
        {"", "ERR: EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body<QrPollResponse>(c.input), c.want) << c.input;
}

TEST(SmallAnswers, WrittenInTableOrder) {
    check_cases<QrLogin, Positions::ignored>({
        {R"({"number":"42","poll_key":"k","image":"data:image/png;base64,AA=="})",
         R"({"image":"data:image/png;base64,AA==","poll_key":"k","number":"42"})"},
        {R"({"image":"i","poll_key":"k"})", "ERR: missing field `number`"},
    });
    check_cases<VoiceJoinResponse, Positions::ignored>({
        {R"({"token":"t","url":"wss://media.example"})",
         R"({"url":"wss://media.example","token":"t","mute_on_join":false})"},
        {R"(["wss://m","t"])", R"({"url":"wss://m","token":"t","mute_on_join":false})"},
        {R"({"url":"u","token":"t","mute_on_join":null})",
         "ERR: invalid type: null, expected a boolean"},
        // A token of the wrong type is named by its kind only.
        {R"({"url":"u","token":918273})", "ERR: invalid type: integer, expected a string"},
    });
    check_cases<IceServer, Positions::ignored>({
        {R"({"urls":[]})", R"({"urls":[],"username":null,"credential":null})"},
    });
}

TEST(CreateBotResponse, CarriesTheUserWhole) {
    check_cases<CreateBotResponse, Positions::ignored>({
        {R"({"token":"bot-token","user":{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","username":"bot","display_name":"알림봇","is_bot":true}})",
         R"({"user":{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","username":"bot","display_name":"알림봇","avatar_url":null,"is_bot":true},"token":"bot-token"})"},
        {R"({"token":"t","user":{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51"}})",
         "ERR: missing field `username`"},
        {R"({"user":null,"token":"t"})", "ERR: invalid type: null, expected struct User"},
        {R"({"user":{"id":"0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51","username":"b","display_name":"b","is_bot":true},"token":[7]})",
         "ERR: invalid type: sequence, expected a string"},
    });
}

TEST(ErrorBody, BothKeysRequired) {
    const std::string written = R"({"code":"otp_required","message":"인증 코드를 입력하세요"})";
    check_cases<ErrorBody, Positions::ignored>({
        {R"({"message":"인증 코드를 입력하세요","details":{"retry":[1,{"x":null}]},"code":"otp_required"})",
         written},
        {R"(["otp_required","인증 코드를 입력하세요"])", written},
        {R"(["otp_required"])", "ERR: invalid length 1, expected struct ErrorBody with 2 elements"},
        {R"({"code":"c"})", "ERR: missing field `message`"},
        {R"({"message":"m"})", "ERR: missing field `code`"},
        {R"({})", "ERR: missing field `code`"},
        {R"({"code":null,"message":"m"})", "ERR: invalid type: null, expected a string"},
        {R"({"code":"c","code":"c","message":"m"})", "ERR: duplicate field `code`",
         "ERR: duplicate field `code`", R"({"code":"c","message":"m"})"},
        {R"("oops")", "ERR: invalid type: string \"oops\", expected struct ErrorBody"},
    });
    // the byte reader refuses a message that is not UTF-8
    EXPECT_EQ(body<ErrorBody>("{\"code\":\"c\",\"message\":\"\xC3\x28\"}").rfind("ERR: invalid unicode", 0),
              0u);
}

} // namespace
} // namespace qz::protocol::api
