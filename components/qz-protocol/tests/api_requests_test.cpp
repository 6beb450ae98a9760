// Request bodies: the exact written bodies, the object and positional forms of the records the
// web interface hands over whole, secret texts kept out of errors, and the JSON body.
#include "qz/protocol/api_channel_requests.hpp"
#include "qz/protocol/api_requests.hpp"

#include "record_cases.hpp"

namespace qz::protocol::api {
namespace {

using testing::ErrorText;
using testing::In;
using testing::run;

#define U1 "0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51"
#define U2 "7c9e6679-7425-40de-944b-e07fc1f90ae7"

// Command arguments arrive as parsed documents.
template <class T> std::string arg(std::string_view value) {
    return run<T>(In::parsed, value, ErrorText::message);
}

struct ArgCase {
    const char* input;
    std::string want;
};
template <class T> void check_args(const std::vector<ArgCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(arg<T>(c.input), c.want) << c.input;
}

TEST(LoginRequest, AlwaysSixKeys) {
    LoginRequest req{"haneul", {"p\"w"}, "desktop", std::nullopt, std::nullopt, SecretText{"새암호"}};
    EXPECT_EQ(json::to_json(req),
              R"({"login":"haneul","password":"p\"w","client":"desktop","otp":null,"email_code":null,"new_password":"새암호"})");
}

TEST(JsonBody, CarriesTheWrittenRecordAsJson) {
    const auto body = json_body(SetUserRolesRequest{});
    EXPECT_EQ(body.bytes, R"({"role_ids":[]})");
    EXPECT_EQ(body.content_type, "application/json");
}

const std::string kNoUserChange =
    R"({"job_grade":null,"display_name":null,"avatar_url":null,"password":null,"is_disabled":null,"title":null,"phone":null,"mobile":null})";
const std::string kMinimalUser =
    R"({"job_grade":null,"phone":null,"mobile":null,"hire_date":null,"email":"e@x","username":"u","display_name":"d","password":"pw","temporary_password":null,"role_ids":null})";

TEST(CreateUserRequest, ObjectForm) {
    check_args<CreateUserRequest>({
        {R"({"email":"e@x","username":"u","display_name":"d","password":"pw"})", kMinimalUser},
        {R"({"email":"e@x","username":"u","display_name":"d"})", "ERR: missing field `password`"},
        {R"({"username":"u","display_name":"d"})", "ERR: missing field `email`"},
        {R"({"email":"e@x","username":"u","displayName":"d","password":"pw"})",
         "ERR: missing field `display_name`"},
        {R"({"email":"e@x","username":"u","display_name":"d","password":"pw","hire_date":"2024-02-29","role_ids":["{7C9E6679-7425-40DE-944B-E07FC1F90AE7}","urn:uuid:)" U1
         R"("],"temporary_password":true})",
         R"({"job_grade":null,"phone":null,"mobile":null,"hire_date":"2024-02-29","email":"e@x","username":"u","display_name":"d","password":"pw","temporary_password":true,"role_ids":[")" U2
         R"(",")" U1 R"("]})"},
        {R"({"email":"e@x","username":"u","display_name":"d","password":"pw","hire_date":null})",
         kMinimalUser},
        {R"({"email":"e@x","username":"u","display_name":"d","password":"pw","hire_date":"2023-02-29"})",
         "ERR: input is out of range"},
        {R"({"email":"e@x","username":"u","display_name":"d","password":"pw","hire_date":"2024/02/29"})",
         "ERR: input contains invalid characters"},
        {R"({"email":"e@x","username":"u","display_name":"d","password":"pw","role_ids":["nope"]})",
         "ERR: UUID parsing failed: invalid character: found `n` at 1"},
        {R"("req")", "ERR: invalid type: string \"req\", expected struct CreateUserRequest"},
    });
}

TEST(CreateUserRequest, PositionalForm) {
    check_args<CreateUserRequest>({
        {R"([null,null,null,null,"e@x","u","d","pw",null,null])", kMinimalUser},
        {R"([null,null,null,null,"e@x","u","d","pw",null])", kMinimalUser},
        // the hire date may be left off, then the e-mail address has no element
        {R"([null,null,null])",
         "ERR: invalid length 4, expected struct CreateUserRequest with 10 elements"},
        {R"([null,null,null,null,"e@x","u","d","pw",null,null,1])",
         "ERR: invalid length 11, expected fewer elements in array"},
    });
}

TEST(UpdateUserRequest, EmptyAndPositional) {
    EXPECT_EQ(json::to_json(UpdateUserRequest{}), kNoUserChange);
    check_args<UpdateUserRequest>({
        {"{}", kNoUserChange},
        {"[null,null,null,null,null,null,null,null]", kNoUserChange},
        {"[null,null,null,null,null,null,null]",
         "ERR: invalid length 7, expected struct UpdateUserRequest with 8 elements"},
        {"[null,null,null,null,null]",
         "ERR: invalid length 7, expected struct UpdateUserRequest with 8 elements"},
        {"[null,null,null,null]",
         "ERR: invalid length 4, expected struct UpdateUserRequest with 8 elements"},
        {"[null,null,null,null,null,null,null,null,null]",
         "ERR: invalid length 9, expected fewer elements in array"},
        {R"({"is_disabled":"yes"})", "ERR: invalid type: string \"yes\", expected a boolean"},
        {"7", "ERR: invalid type: integer `7`, expected struct UpdateUserRequest"},
    });
}

TEST(SecretText, ErrorsNameTheKindNeverTheContent) {
    check_args<UpdateUserRequest>({
        {R"({"password":12345678})", "ERR: invalid type: integer, expected a string"},
        {R"({"password":["hunter2"]})", "ERR: invalid type: sequence, expected a string"},
        {R"({"password":"hunter2"})",
         R"({"job_grade":null,"display_name":null,"avatar_url":null,"password":"hunter2","is_disabled":null,"title":null,"phone":null,"mobile":null})"},
    });
    // the same from text, with the position of the value
    auto bad = json::from_text<SecretText>(" 1234.5");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(),
              "invalid type: floating point, expected a string at line 1 column 7");
}

TEST(BotAndRoleRequests, ObjectAndPositionalForms) {
    check_args<CreateBotRequest>({
        {R"(["bot","봇"])", R"({"username":"bot","display_name":"봇"})"},
        {R"(["bot"])", "ERR: invalid length 1, expected struct CreateBotRequest with 2 elements"},
        {R"({"username":"bot","displayName":"봇"})", "ERR: missing field `display_name`"},
        {"null", "ERR: invalid type: null, expected struct CreateBotRequest"},
        {"true", "ERR: invalid type: boolean `true`, expected struct CreateBotRequest"},
    });
    check_args<CreateRoleRequest>({
        {R"({"name":"관리자","permissions":18446744073709551615,"color":2147483647})",
         R"({"name":"관리자","color":2147483647,"permissions":18446744073709551615})"},
        {R"({"name":"a","permissions":0,"color":null})",
         R"({"name":"a","color":null,"permissions":0})"},
        {R"({"name":"a","permissions":0,"color":2147483648})",
         "ERR: invalid value: integer `2147483648`, expected i32"},
        {R"({"name":"a","permissions":-1})", "ERR: invalid value: integer `-1`, expected u64"},
        {R"({"name":"a","permissions":1.5})", "ERR: invalid type: floating point `1.5`, expected u64"},
        {R"({"name":"a","permissions":null})", "ERR: invalid type: null, expected u64"},
        {R"(["a",null])", "ERR: invalid length 2, expected struct CreateRoleRequest with 3 elements"},
    });
    check_args<UpdateRoleRequest>({
        {"[null,null,null,5]", R"({"name":null,"color":null,"position":null,"permissions":5})"},
        {"[null,null,null]", "ERR: invalid length 3, expected struct UpdateRoleRequest with 4 elements"},
    });
}

const std::string kMinimalChannel =
    R"({"name":"공지","kind":"voice","topic":null,"is_private":false,"member_ids":[],"org_unit_id":null,"auto_join":false,"voice_approval":false,"voice_mute_on_join":false,"voice_mic_approval":false,"voice_exempt":[],"category_id":null})";

TEST(CreateChannelRequest, DefaultsAndAllTwelveKeys) {
    check_args<CreateChannelRequest>({
        {R"({"name":"공지","kind":"voice"})", kMinimalChannel},
        {R"({"name":"공지","kind":{"voice":null}})", kMinimalChannel},
        {R"({"name":"공지"})", "ERR: missing field `kind`"},
        {R"({"name":"공지","kind":"Voice"})",
         "ERR: unknown variant `Voice`, expected one of `text`, `voice`, `dm`"},
        {R"({"name":"공지","kind":"voice","is_private":null})",
         "ERR: invalid type: null, expected a boolean"},
        {R"({"name":"공지","kind":"voice","member_ids":null})",
         "ERR: invalid type: null, expected a sequence"},
        {R"({"category_id":")" U1 R"(","voice_exempt":[")" U2 R"("],"voice_mic_approval":true,"voice_mute_on_join":true,"voice_approval":true,"auto_join":true,"org_unit_id":")" U2 R"(","member_ids":[")" U1 R"("],"is_private":true,"topic":"주제","kind":"text","name":"n"})",
         R"({"name":"n","kind":"text","topic":"주제","is_private":true,"member_ids":[")" U1 R"("],"org_unit_id":")" U2 R"(","auto_join":true,"voice_approval":true,"voice_mute_on_join":true,"voice_mic_approval":true,"voice_exempt":[")" U2 R"("],"category_id":")" U1 R"("})"},
        // positional: name, kind and topic are needed, the rest may be left off
        {R"(["공지","voice",null])", kMinimalChannel},
        {R"(["공지","voice"])",
         "ERR: invalid length 2, expected struct CreateChannelRequest with 12 elements"},
        {R"(["공지","voice",null,false,[],null,false,false,false,false,[],null,1])",
         "ERR: invalid length 13, expected fewer elements in array"},
    });
}

const std::string kNoChannelChange = R"({"name":null,"topic":null,"position":null,"sync_permissions":false})";

TEST(UpdateChannelRequest, CategoryHasThreeStates) {
    EXPECT_EQ(json::to_json(UpdateChannelRequest{}), kNoChannelChange);
    check_args<UpdateChannelRequest>({
        {"{}", kNoChannelChange},
        {R"({"category_id":null})",
         R"({"name":null,"topic":null,"position":null,"category_id":null,"sync_permissions":false})"},
        {R"({"category_id":"7C9E6679742540DE944BE07FC1F90AE7"})",
         R"({"name":null,"topic":null,"position":null,"category_id":")" U2 R"(","sync_permissions":false})"},
        {R"({"category_id":5})", "ERR: invalid type: integer `5`, expected a formatted UUID string"},
        {R"({"category_id":"x"})",
         "ERR: UUID parsing failed: invalid character: found `x` at 1"},
        {R"({"is_private":true,"sync_permissions":true})",
         R"({"name":null,"topic":null,"position":null,"sync_permissions":true,"is_private":true})"},
        {R"({"is_private":null})", kNoChannelChange},
        {R"({"sync_permissions":null})", "ERR: invalid type: null, expected a boolean"},
        // positional: no fourth element leaves the category alone, a null one clears it
        {R"([null,null,null])", kNoChannelChange},
        {R"(["이름",null,3,null])",
         R"({"name":"이름","topic":null,"position":3,"category_id":null,"sync_permissions":false})"},
        {R"([null,null,null,")" U1 R"(",true,false])",
         R"({"name":null,"topic":null,"position":null,"category_id":")" U1 R"(","sync_permissions":true,"is_private":false})"},
        {R"([null,null])", "ERR: invalid length 2, expected struct UpdateChannelRequest with 6 elements"},
        {R"([null,null,null,null,false,null,1])",
         "ERR: invalid length 7, expected fewer elements in array"},
    });
    // set in code, the same three states
    UpdateChannelRequest into;
    into.category_id = CategoryChoice{*parse_uuid(U1)};
    EXPECT_EQ(json::to_json(into), R"({"name":null,"topic":null,"position":null,"category_id":")" U1
                                   R"(","sync_permissions":false})");
    UpdateChannelRequest out;
    out.category_id = CategoryChoice{};
    out.is_private = false;
    EXPECT_EQ(json::to_json(out),
              R"({"name":null,"topic":null,"position":null,"category_id":null,"sync_permissions":false,"is_private":false})");
}

TEST(WrittenOnlyRequests, NullsAndPlainIntegers) {
    EXPECT_EQ(json::to_json(CreateWebhookRequest{"알림", std::nullopt}),
              R"({"name":"알림","avatar_url":null})");
    EXPECT_EQ(json::to_json(SetOverwriteRequest{18446744073709551615ULL, 0}),
              R"({"allow":18446744073709551615,"deny":0})");
    EXPECT_EQ(json::to_json(OpenDmRequest{*parse_uuid("{" U1 "}")}), R"({"user_id":")" U1 R"("})");
}

} // namespace
} // namespace qz::protocol::api
