/*
 * Tests ApiClient in two layers. The first tests build requests or feed ready-made answers to
 * check, and at most try a loopback port where nothing listens. The ApiLive tests run real calls
 * against a dev server, then read back what it recorded to compare targets, modes and bodies. They
 * also post a scripted answer to its /fail control endpoint just before the call that should
 * receive it. Recorded calls are indexed by position, so adding, removing or reordering a call in
 * a live test shifts the indices below it.
 */
#include "qz/client/api.hpp"
#include "support/await.hpp"
#include "support/devserver_suite.hpp"

#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>

using namespace qz::client;
using namespace qz::client::test;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
namespace json = qz::protocol::json;
using qz::protocol::Uuid;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid UUID literal.
Uuid uuid(std::string_view text) {
    return *qz::protocol::parse_uuid(text);
}

std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// The one message shared by every refusal below that is not a plain parse error: plain http to a
// remote host, another scheme, user info, a query or a fragment, even an empty one.
const std::string kCertified = "잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요.";

// A client for an address that is never contacted.
ApiClient offline(Runtime& rt, std::string_view address, std::string token = "tok") {
    auto c = ApiClient::create(rt.executor(), address, std::move(token));
    EXPECT_TRUE(c) << (c ? "" : c.error().display());
    return *c;
}

TEST(ApiAddress, TypedAddressesAreNormalisedOrRefused) {
    struct Case {
        std::string typed;
        std::string expect; // server_url, or the error's display
    };
    const std::vector<Case> cases = {
        {"  kelvo.example.com:8443/ ", "https://kelvo.example.com:8443"},
        {"HTTPS://Kelvo.Example.COM:443//", "https://kelvo.example.com"},
        {"https://kelvo.example.com/base///", "https://kelvo.example.com/base"},
        {"http://localhost:3000", "https://localhost:3000"},
        {"http://127.0.0.7:8080/", "https://127.0.0.7:8080"},
        {"http://[::1]:3000", "https://[::1]:3000"},
        {"http://kelvo.example.com", kCertified},
        {"https://kelvo.example.com?", kCertified},
        {"https://kelvo.example.com/?a=1", kCertified},
        {"https://kelvo.example.com#", kCertified},
        {"https://user@kelvo.example.com", kCertified},
        {"https://:secret@kelvo.example.com", kCertified},
        {"ftp://kelvo.example.com", kCertified},
        {"wss://kelvo.example.com", kCertified},
        {"", "잘못된 서버 주소: " +
                 std::string(qz::protocol::to_text(qz::protocol::UrlError::EmptyHost))},
        {"https://kelvo.example.com:99999",
         "잘못된 서버 주소: " +
             std::string(qz::protocol::to_text(qz::protocol::UrlError::InvalidPort))},
    };
    Runtime rt(1);
    for (const auto& k : cases) {
        auto c = ApiClient::create(rt.executor(), k.typed, "tok");
        // Accepted and refused rows share one comparison: the normalised URL on success, the error
        // text otherwise.
        const std::string got = c ? c->server_url() : c.error().display();
        EXPECT_EQ(got, k.expect) << "typed: " << k.typed;
        if (!c) {
            EXPECT_TRUE(c.error().is<ClientError::InvalidUrl>());
        }
    }
}

TEST(ApiAddress, RequestsAndWebSocketsKeepThePathPrefix) {
    Runtime rt(1);
    auto c = offline(rt, "https://kelvo.example.com/base/", "tok-1");
    auto r = c.req("GET", "/users/@me");
    EXPECT_EQ(r.request().url, "https://kelvo.example.com/base/api/v1/users/@me");
    EXPECT_EQ(r.target(), "/base/api/v1/users/@me");
    EXPECT_EQ(c.gateway_url(), "wss://kelvo.example.com/base/api/v1/gateway");
    auto relay = c.relay_endpoint();
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->url, "wss://kelvo.example.com/base/api/v1/p2p/relay");
    EXPECT_EQ(relay->authorization, "Bearer tok-1");
    EXPECT_EQ(offline(rt, "localhost:3000").gateway_url(), "wss://localhost:3000/api/v1/gateway");
}

// with_token gives a client with another token but the same two underlying HTTP clients, which the
// pointer comparisons prove. An empty token means no authorization header at all, not an empty
// Bearer value.
TEST(ApiAddress, AuthorisationOnlyWithATokenAndSharedClientsAcrossTokens) {
    Runtime rt(1);
    auto anonymous = offline(rt, "https://kelvo.example.com", "");
    auto has_auth = [](const RequestBuilder& b) {
        for (const auto& h : b.request().headers)
            if (h.name == "authorization")
                return h.value;
        return std::string("<none>");
    };
    EXPECT_EQ(has_auth(anonymous.req("POST", "/auth/login")), "<none>");
    auto signed_in = anonymous.with_token("s3cret");
    EXPECT_EQ(has_auth(signed_in.req("GET", "/users/@me")), "Bearer s3cret");
    EXPECT_EQ(has_auth(signed_in.req_with(signed_in.transfer_client(), "GET", "/x")),
              "Bearer s3cret");
    EXPECT_EQ(signed_in.request_client(), anonymous.request_client());
    EXPECT_EQ(signed_in.transfer_client(), anonymous.transfer_client());
    // The two clients differ in how they give up: requests have 30 seconds in total, while
    // transfers have no total limit and fail only after 60 seconds without progress. A total limit
    // on transfers would cut off large files on slow links.
    EXPECT_NE(signed_in.request_client(), signed_in.transfer_client());
    EXPECT_EQ(signed_in.request_client()->settings().total_timeout,
              std::chrono::milliseconds(30'000));
    EXPECT_FALSE(signed_in.request_client()->settings().stall_timeout);
    EXPECT_EQ(signed_in.transfer_client()->settings().stall_timeout,
              std::chrono::milliseconds(60'000));
    EXPECT_FALSE(signed_in.transfer_client()->settings().total_timeout);
    // Sealed answers are held whole, so only the request client caps them.
    EXPECT_EQ(signed_in.request_client()->settings().max_body, 64u * 1024 * 1024);
    EXPECT_FALSE(signed_in.transfer_client()->settings().max_body);
}

// Pairs are appended after a query already in the path, in the order they were written, with form
// encoding: "a b&c" becomes a+b%26c. Null, an array or a value that is not an object has no form
// pair and fails the request.
TEST(ApiAddress, QueriesAppendAsFormPairsAndBadValuesFailTheRequest) {
    Runtime rt(1);
    auto c = offline(rt, "https://kelvo.example.com");
    auto r = c.req("GET", "/channels?x=1");
    r.query_json(json::Value(json::Object{{"q", "a b&c"},
                                          {"n", std::uint64_t{5}},
                                          {"neg", std::int64_t{-2}},
                                          {"ok", true},
                                          {"f", 1.5}}));
    EXPECT_EQ(r.request().url,
              "https://kelvo.example.com/api/v1/channels?x=1&q=a+b%26c&n=5&neg=-2&ok=true&f=1.5");
    // An empty query leaves no dangling "?" behind.
    auto bare = c.req("GET", "/c?");
    bare.query({});
    EXPECT_EQ(bare.request().url, "https://kelvo.example.com/api/v1/c");
    for (const json::Value& bad :
         {json::Value(json::Object{{"a", nullptr}}),
          json::Value(json::Object{{"a", json::Array{}}}), json::Value("text")}) {
        auto b = c.req("GET", "/c");
        b.query_json(bad);
        // query_json returns no error itself. The builder remembers the failure and hands it over
        // when the request is taken, so call chains need a single check at the end.
        auto taken = std::move(b).take();
        ASSERT_FALSE(taken);
        EXPECT_TRUE(taken.error().is<ClientError::Network>());
    }
}

// Only bytes above ASCII are encoded: 한 is ED 95 9C in UTF-8 and becomes %ED%95%9C. The space and
// the existing %2F pass through, so a path that is already encoded is not encoded twice.
TEST(ApiAddress, NonAsciiPathBytesArePercentEncodedAndTheRestKept) {
    Runtime rt(1);
    auto c = offline(rt, "https://kelvo.example.com");
    EXPECT_EQ(c.req("GET", "/search/한 a%2F").target(), "/api/v1/search/%ED%95%9C a%2F");
    // Encoding works byte by byte, so input that is not valid UTF-8 is still accepted.
    EXPECT_EQ(c.req("GET", "/x/\xff\x80").target(), "/api/v1/x/%FF%80");
}

// The id is given in capitals here and comes out in lower case, since paths are written from the
// parsed value and not from the typed text.
TEST(ApiAddress, DownloadSourcesNameTheirPaths) {
    const Uuid a = uuid("0190A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B");
    const Uuid b = uuid("0190a1b2-c3d4-7e5f-8a9b-000000000002");
    EXPECT_EQ((DownloadSource{DownloadSource::Attachment{a}}.path()),
              "/attachments/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
    EXPECT_EQ((DownloadSource{DownloadSource::Knowledge{a}}.path()),
              "/ai/knowledge/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/original");
    EXPECT_EQ(
        (DownloadSource{DownloadSource::NoticeFile{a, b}}.path()),
        "/notices/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/files/0190a1b2-c3d4-7e5f-8a9b-000000000002");
}

// Without a type the answer has no content-type header at all, which differs from an empty one.
Response answer(std::uint16_t status, std::string body,
                std::optional<std::string> type = std::nullopt) {
    Response r;
    r.status = status;
    if (type)
        r.headers.push_back({"content-type", *type});
    r.body = bytes(body);
    return r;
}

// A body that is a JSON object with both code and message supplies both, whatever its content type
// or extra members. Anything else gets the code "http" with the body text as message, and an empty
// body falls back to the status phrase, or "error" for a status without one, such as 599.
TEST(ApiCheck, ErrorAnswersBecomeApiErrors) {
    struct Case {
        Response answer;
        std::string code, message;
    };
    // The charset rows both spell 오류. BF C0 B7 F9 is its EUC-KR form; in the next row FF FE marks
    // UTF-16LE, where 24 C6 is U+C624 and 58 B9 is U+B958, and that mark beats the declared
    // charset. An unknown charset is read as UTF-8 with U+FFFD for the bad byte. The last literals
    // are split because "\xffb" would be read as one hex escape.
    const std::vector<Case> cases = {
        {answer(404, ""), "http", "Not Found"},
        {answer(599, ""), "http", "error"},
        {answer(403, R"({"code":"forbidden","message":"권한이 없습니다"})", "application/json"),
         "forbidden", "권한이 없습니다"},
        {answer(400, " {\"message\":\"m\",\"code\":\"c\",\"extra\":[1]}\n"), "c", "m"},
        {answer(400, R"({"message":"no code"})"), "http", R"({"message":"no code"})"},
        {answer(502, "<html><body>Bad gateway</body></html>", "text/html"), "http",
         "<html><body>Bad gateway</body></html>"},
        {answer(500, "\xbf\xc0\xb7\xf9", "text/plain; charset=\"EUC-KR\""), "http", "오류"},
        {answer(500, "\xff\xfe\x24\xc6\x58\xb9", "text/plain; charset=euc-kr"), "http",
         "오류"}, // the mark decides
        {answer(500,
                "a\xff"
                "b",
                "text/plain; charset=no-such-charset"),
         "http",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& k : cases) {
        auto got = ApiClient::check(k.answer);
        ASSERT_FALSE(got) << k.message;
        const auto* api = got.error().as<ClientError::Api>();
        ASSERT_NE(api, nullptr);
        EXPECT_EQ(api->status, k.answer.status);
        EXPECT_EQ(api->code, k.code);
        EXPECT_EQ(api->message, k.message);
        EXPECT_EQ(got.error().display(), k.message);
    }
    // An answer with a success status passes through with its body unchanged.
    auto fine = ApiClient::check(answer(201, "kept"));
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->body, bytes("kept"));
}

TEST(ApiNetwork, UnreachableServerAndBadTokensAreNetworkErrorsWithoutTheToken) {
    Runtime rt(2);
    // Port 1 on loopback: nothing listens there.
    auto c = offline(rt, "https://127.0.0.1:1", "tok");
    // The nil id does not matter, as the connection fails before any path is sent.
    auto got = await(rt, c.attachment_bytes(DownloadSource{DownloadSource::Attachment{}}, 1024));
    ASSERT_FALSE(got);
    ASSERT_TRUE(got.error().is<ClientError::Network>());
    EXPECT_THAT(got.error().display(), StartsWith("서버에 연결할 수 없습니다: "));

    // A line break can't go into a header value, so this token fails the request before it is
    // sent. The error must say so without quoting the value.
    auto bad = c.with_token("line\nbreak-secret");
    auto sent = await(rt, bad.send_open(bad.req("GET", "/users/@me")));
    ASSERT_FALSE(sent);
    ASSERT_TRUE(sent.error().is<ClientError::Network>());
    EXPECT_THAT(sent.error().display(), Not(HasSubstr("secret")));
    // Both forms are checked because debug() prints other detail than display() and could leak the
    // token on its own.
    EXPECT_THAT(sent.error().debug(), Not(HasSubstr("secret")));
}

// ---- Against the dev server ----

constexpr std::string_view kGeneral = "c3d1a7f0-2e58-4b9a-8d20-000000000001";
// Joining this channel succeeds, while kGeneral is refused with bad_request, so the two ids are
// not interchangeable in the voice test. All these ids must match the data the dev server starts
// with.
constexpr std::string_view kVoice = "c3d1a7f0-2e58-4b9a-8d20-000000000005";
constexpr std::string_view kJiwoo = "5f0e3c2a-8b41-4d7e-9a10-000000000002";
constexpr std::string_view kRoleLead = "0b9c7a4e-1d2f-4a60-8c11-000000000003";

// Fixture for calls against the dev server. Tests start their coroutines with run, which hands
// them to rt_ and waits for the result, so the test body itself stays sequential and the recorded
// calls keep the order of the source.
class ApiLive : public DevServerSuite {
protected:
    // An empty token gives an anonymous client, which the sign-in and refusal tests rely on.
    ApiClient client(std::string token) {
        auto c = ApiClient::create(rt_.executor(), server_->base_url(), std::move(token));
        EXPECT_TRUE(c) << (c ? "" : c.error().display());
        return *c;
    }
    // Signed in as an ordinary member; the sign-in itself is not among the recorded requests.
    ApiClient jiwoo() {
        auto c = client(server_->sign_in("jiwoo", "kelvo-demo"));
        server_->control_post("/requests/clear", "{}");
        return c;
    }

    // The recorded requests whose target starts with prefix.
    std::vector<json::Value> recorded(std::string_view prefix) {
        std::vector<json::Value> out;
        const json::Value all = server_->control_get("/requests");
        EXPECT_TRUE(all.is_array());
        // EXPECT does not end the function, so this return keeps as_array from being called on
        // another kind of value.
        if (!all.is_array())
            return out;
        for (const auto& r : all.as_array())
            if (text(r, "target").starts_with(prefix))
                out.push_back(r);
        return out;
    }
    // A text member of a recorded request, empty when it is absent.
    static std::string text(const json::Value& v, std::string_view key) {
        const json::Value* m = v.find(key);
        return m && m->is_string() ? m->as_string() : std::string();
    }

    template <class T> T run(boost::asio::awaitable<T> task) { return await(rt_, std::move(task)); }

    Runtime rt_{4};
};

// Runs create, edit, list, delete and two plain reads through the sealed path, then checks the
// server's record: every call must have arrived sealed, with its body readable on the other side.
TEST_F(ApiLive, SealedRoundTripsOfEveryMethod) {
    auto api = jiwoo();
    auto me = run(api.send<qz::protocol::Me>(api.req("GET", "/users/@me")));
    ASSERT_TRUE(me) << me.error().display();
    EXPECT_EQ(me->user.username, "jiwoo");

    qz::protocol::api::CreateMessageRequest post;
    post.content = "봉인된 인사 👋";
    auto sent = run(api.send_message(uuid(kGeneral), post));
    ASSERT_TRUE(sent) << sent.error().display();
    EXPECT_EQ(sent->content, post.content);
    // The edit and delete below address the message by the id the server just gave it, so they
    // depend on the post having succeeded.
    const std::string path =
        "/channels/" + std::string(kGeneral) + "/messages/" + qz::protocol::to_string(sent->id);

    // The third argument is the query and the fourth the body; nullopt leaves either out.
    auto edited = run(api.request_json("PATCH", path, std::nullopt,
                                       json::Value(json::Object{{"content", "고침"}})));
    ASSERT_TRUE(edited) << edited.error().display();
    EXPECT_EQ(text(*edited, "content"), "고침");

    auto page =
        run(api.request_json("GET", "/channels/" + std::string(kGeneral) + "/messages",
                             json::Value(json::Object{{"limit", std::uint64_t{2}}}), std::nullopt));
    ASSERT_TRUE(page) << page.error().display();
    ASSERT_TRUE(page->is_array());
    EXPECT_EQ(page->as_array().size(), 2u);

    // 204: no content type, no body.
    auto removed = run(api.request_json("DELETE", path, std::nullopt, std::nullopt));
    ASSERT_TRUE(removed) << removed.error().display();
    EXPECT_TRUE(removed->is_null());

    auto config = run(api.client_config());
    ASSERT_TRUE(config) << config.error().display();
    EXPECT_GT(config->max_upload_bytes, 0u);

    // The server saw every call sealed, with the bodies as written.
    auto calls = recorded("/api/v1/");
    // In order: the own profile, the post, the edit, the list, the delete and the client config.
    // Index 1 below is therefore the post and index 3 the list.
    ASSERT_EQ(calls.size(), 6u);
    for (const auto& r : calls) {
        EXPECT_EQ(text(r, "mode"), "sealed") << text(r, "target");
        EXPECT_TRUE(r.find("sealed") && r.find("sealed")->as_bool());
    }
    const json::Value* body = calls[1].find("body");
    ASSERT_TRUE(body);
    EXPECT_EQ(text(*body, "content"), post.content);
    EXPECT_EQ(text(calls[3], "target"),
              "/api/v1/channels/" + std::string(kGeneral) + "/messages?limit=2");
}

// Six calls are recorded: two lists, a post, an edit and two deletes, so index 3 is the edit and
// index 4 the first delete.
TEST_F(ApiLive, MessageOperationsSendTheirPathsQueriesAndBodies) {
    auto api = jiwoo();
    const Uuid general = uuid(kGeneral);
    auto all = run(api.list_messages_query(general, {}));
    ASSERT_TRUE(all) << all.error().display();
    // Three messages are needed so that the first, second and last are different ids for the three
    // window bounds.
    ASSERT_GE(all->size(), 3u);
    qz::protocol::api::ListMessagesQuery window;
    window.before = all->back().id;
    window.after = all->front().id;
    window.around = (*all)[1].id;
    window.limit = 50;
    ASSERT_TRUE(run(api.list_messages_query(general, window)));

    qz::protocol::api::CreateMessageRequest post;
    post.content = "고칠 글";
    auto sent = run(api.send_message(general, post));
    ASSERT_TRUE(sent) << sent.error().display();
    qz::protocol::api::UpdateMessageRequest edit;
    edit.content = "고친 글";
    auto edited = run(api.edit_message(general, sent->id, edit));
    ASSERT_TRUE(edited) << edited.error().display();
    EXPECT_EQ(edited->content, "고친 글");
    ASSERT_TRUE(run(api.delete_message(general, sent->id)));
    // Deleting again reaches the server and is answered with not_found; the client does not treat
    // it as done.
    auto twice = run(api.delete_message(general, sent->id));
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().as<ClientError::Api>()->code, "not_found");

    const std::string base = "/api/v1/channels/" + std::string(kGeneral) + "/messages";
    auto calls = recorded("/api/v1/channels/");
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(text(calls[0], "target"), base);
    // The query members come in a fixed order, before, after, around, limit, whatever order they
    // were set in. An unset window adds no "?" at all, as the first call shows.
    EXPECT_EQ(text(calls[1], "target"),
              base + "?before=" + qz::protocol::to_string(*window.before) +
                  "&after=" + qz::protocol::to_string(*window.after) +
                  "&around=" + qz::protocol::to_string(*window.around) + "&limit=50");
    EXPECT_EQ(text(calls[3], "method"), "PATCH");
    // Members of the edit that were left unset are written as null and not omitted.
    EXPECT_EQ(text(calls[3], "body_text"), R"({"content":"고친 글","embeds":null,"buttons":null})");
    EXPECT_EQ(text(calls[4], "method"), "DELETE");
    EXPECT_EQ(text(calls[4], "target"), base + "/" + qz::protocol::to_string(sent->id));
}

TEST_F(ApiLive, OverwriteRoleAndVoiceOperations) {
    auto admin = client(server_->sign_in("admin", "kelvo-admin"));
    server_->control_post("/requests/clear", "{}");
    const Uuid general = uuid(kGeneral);
    const Uuid jiwoo_id = uuid(kJiwoo);
    // All 64 bits set is 18446744073709551615, far beyond the 2^53 up to which a double holds
    // every integer. The body check below therefore fails if the mask ever passes through a
    // floating-point number.
    qz::protocol::api::SetOverwriteRequest sets{~std::uint64_t{0}, 0};
    ASSERT_TRUE(
        run(admin.set_overwrite(general, qz::protocol::OverwriteKind::user, jiwoo_id, sets)));
    ASSERT_TRUE(run(admin.delete_overwrite(general, qz::protocol::OverwriteKind::user, jiwoo_id)));
    // The same id under the role kind. No such overwrite was set, yet the delete succeeds; the
    // call is here to show that the kind selects the path segment.
    ASSERT_TRUE(run(admin.delete_overwrite(general, qz::protocol::OverwriteKind::role, jiwoo_id)));
    auto calls = recorded("/api/v1/channels/");
    ASSERT_EQ(calls.size(), 3u);
    const std::string overwrites = "/api/v1/channels/" + std::string(kGeneral) + "/overwrites/";
    EXPECT_EQ(text(calls[0], "target"), overwrites + "user/" + std::string(kJiwoo));
    EXPECT_EQ(text(calls[0], "body_text"), R"({"allow":18446744073709551615,"deny":0})");
    EXPECT_EQ(text(calls[2], "target"), overwrites + "role/" + std::string(kJiwoo));

    qz::protocol::api::SetUserRolesRequest roles{{uuid(kRoleLead)}};
    auto member = run(admin.set_user_roles(jiwoo_id, roles));
    ASSERT_TRUE(member) << member.error().display();
    EXPECT_EQ(member->role_ids, roles.role_ids);
    // An empty list is a valid request too, and gives up the role assigned above.
    ASSERT_TRUE(run(admin.set_user_roles(jiwoo_id, {})));
    qz::protocol::api::UpdateRoleRequest rename;
    rename.name = "팀 리드";
    auto role = run(admin.update_role(uuid(kRoleLead), rename));
    ASSERT_TRUE(role) << role.error().display();
    EXPECT_EQ(role->name, "팀 리드");

    auto join = run(admin.voice_join(uuid(kVoice)));
    ASSERT_TRUE(join) << join.error().display();
    EXPECT_FALSE(join->mute_on_join);
    EXPECT_FALSE(join->token.value.empty());
    // A channel without voice is refused by the server, so the error is an Api one and carries its
    // code.
    auto off_voice = run(admin.voice_join(general));
    ASSERT_FALSE(off_voice);
    EXPECT_EQ(off_voice.error().as<ClientError::Api>()->code, "bad_request");
}

// An answer read as generic JSON has its members sorted by key at every depth, and for a repeated
// key the last value wins: "a":1,"a":2 gives 2. Callers can thus compare or print it without
// regard to how the server ordered it.
TEST_F(ApiLive, GenericAnswersComeInDocumentForm) {
    auto api = jiwoo();
    // sealed_raw holds the answer as a string, so the repeated key and the unsorted order reach
    // the client exactly as written.
    server_->control_post(
        "/fail",
        R"({"status":200,"sealed_raw":"{\"b\":{\"z\":1,\"a\":[{\"y\":1,\"x\":2}]},\"a\":1,\"a\":2}"})");
    auto got = run(api.request_json("GET", "/users/@me", std::nullopt, std::nullopt));
    ASSERT_TRUE(got) << got.error().display();
    std::string written;
    json::write_value(written, *got);
    EXPECT_EQ(written, R"({"a":2,"b":{"a":[{"x":2,"y":1}],"z":1}})");
}

// Sign-in goes through send_open_as, since an anonymous client has no token and sealed calls are
// refused without one. The token from the answer then goes to with_token, and the new client can
// send sealed requests over the same HTTP client.
TEST_F(ApiLive, SignInGivesAClientForTheNewTokenOnTheSameConnections) {
    auto anonymous = client("");
    qz::protocol::api::LoginRequest login;
    login.login = "jiwoo@kelvo.test";
    login.password.value = "kelvo-demo";
    auto request = anonymous.req("POST", "/auth/login");
    request.json(login);
    auto answer = run(anonymous.send_open_as<qz::protocol::api::LoginResponse>(std::move(request)));
    ASSERT_TRUE(answer) << answer.error().display();
    EXPECT_EQ(answer->me.user.username, "jiwoo");
    auto signed_in = anonymous.with_token(answer->token);
    EXPECT_EQ(signed_in.request_client(), anonymous.request_client());
    auto me = run(signed_in.send<qz::protocol::Me>(signed_in.req("GET", "/users/@me")));
    ASSERT_TRUE(me) << me.error().display();
    // The profile in the sign-in answer equals the one fetched afterwards, so a caller can use it
    // without a second request.
    EXPECT_EQ(*me, answer->me);

    login.password.value = "wrong";
    auto refused = anonymous.req("POST", "/auth/login");
    refused.json(login);
    auto bad = run(anonymous.send_open_as<qz::protocol::api::LoginResponse>(std::move(refused)));
    ASSERT_FALSE(bad);
    ASSERT_TRUE(bad.error().is<ClientError::Api>());
    EXPECT_EQ(bad.error().as<ClientError::Api>()->code, "invalid_credentials");
    // The password that was sent must not show up in the error, even in its debug form.
    EXPECT_THAT(bad.error().debug(), Not(HasSubstr("wrong")));
}

// Errors on the sealed path keep the server's status, code and message, both for a real missing
// channel and for a scripted conflict.
TEST_F(ApiLive, ErrorBodiesReachTheCallerAsApiErrors) {
    auto api = jiwoo();
    auto missing = run(api.send<qz::protocol::Channel>(
        api.req("GET", "/channels/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b")));
    ASSERT_FALSE(missing);
    ASSERT_TRUE(missing.error().is<ClientError::Api>()) << missing.error().debug();
    EXPECT_EQ(missing.error().as<ClientError::Api>()->status, 404);
    EXPECT_EQ(missing.error().as<ClientError::Api>()->code, "not_found");

    server_->control_post("/fail",
                          R"({"status":409,"body":{"code":"conflict","message":"이미 있습니다"}})");
    auto forced =
        run(api.send_empty(api.req("POST", "/channels/" + std::string(kGeneral) + "/read")));
    ASSERT_FALSE(forced);
    EXPECT_EQ(forced.error().debug(),
              R"(Api { status: 409, code: "conflict", message: "이미 있습니다" })");
}

// On the sealed path an answer that is not exactly in the expected form gives one fixed text and
// none of its content. This differs from check, which turns any error body into an Api error.
TEST_F(ApiLive, UnsealedOrForeignAnswersGiveTheTransportError) {
    auto api = jiwoo();
    const std::string transport = std::string(texts::kTransport);
    // In turn: a proxy's HTML page, plain JSON with status 200, the sealed content type with a
    // parameter added, and an error body without code and message. The second shows that a success
    // status does not excuse an unsealed answer.
    for (
        const char* fail :
        {R"({"status":502,"raw":"<html>proxy error</html>"})",
         R"({"status":200,"raw":"{}","content_type":"application/json"})",
         R"({"status":200,"raw":"x","content_type":"application/vnd.norvale.sealed-v1; charset=utf-8"})",
         R"({"status":403,"body":{"unexpected":true}})"}) {
        server_->control_post("/fail", fail);
        auto got = run(api.send<qz::protocol::Me>(api.req("GET", "/users/@me")));
        ASSERT_FALSE(got) << fail;
        EXPECT_EQ(got.error().display(), transport) << fail;
    }
}

// Sealed sending needs a token, so both an ordinary call and logout fail locally. The empty record
// at the end proves that no API request reached the server.
TEST_F(ApiLive, AnEmptyTokenIsRefusedBeforeAnyConnection) {
    auto anonymous = client("");
    for (int i = 0; i < 2; ++i) {
        auto got = i == 0 ? run(anonymous.send_empty(anonymous.req("GET", "/users/@me")))
                          : run(anonymous.logout());
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().display(), texts::kTransport);
    }
    EXPECT_TRUE(recorded("/api/v1/").empty());
}

// After logout the client object still sends its old token, and it is the server that answers 401.
TEST_F(ApiLive, SignOutEndsTheToken) {
    auto api = jiwoo();
    auto out = run(api.logout());
    ASSERT_TRUE(out) << out.error().display();
    auto after = run(api.send<qz::protocol::Me>(api.req("GET", "/users/@me")));
    ASSERT_FALSE(after);
    ASSERT_TRUE(after.error().is<ClientError::Api>()) << after.error().debug();
    EXPECT_EQ(after.error().as<ClientError::Api>()->status, 401);
}

// Owns a file in /tmp for one test and removes it on destruction, so it must outlive every upload
// that reads its path.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& contents) {
        // A writable array, because mkstemp replaces the X's in place with the unique name. It
        // also creates the file, so the descriptor is closed and the file reopened by name.
        char name[] = "/tmp/qz-upload-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        ::close(fd);
        path_ = name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // it, so the contents are in the file before the constructor returns.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(contents.data()),
                   static_cast<std::streamsize>(contents.size()));
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sends 600,000 bytes up as one streamed request, then fetches them back in two ways and compares
// them byte for byte.
TEST_F(ApiLive, UploadFileStreamsInChunksAndReportsExactTotals) {
    auto api = jiwoo();
    std::vector<std::uint8_t> contents(600'000);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    for (auto& b : contents)
        b = static_cast<std::uint8_t>(gen());
    TempFile file(contents);

    std::vector<std::uint64_t> totals;
    auto att = run(api.upload_file(uuid(kGeneral), file.path(), "보고서 2분기.bin",
                                   "application/octet-stream",
                                   [&](std::uint64_t total) { totals.push_back(total); }));
    ASSERT_TRUE(att) << att.error().display();
    EXPECT_EQ(att->size, contents.size());
    EXPECT_EQ(att->filename, "보고서 2분기.bin");
    ASSERT_FALSE(totals.empty());
    std::uint64_t before = 0;
    for (auto t : totals) {
        // The callback gets running totals, not piece sizes. Each must exceed the one before,
        // which rules out empty or repeated reports, and by at most one chunk; the last must equal
        // the file size.
        EXPECT_GT(t, before);
        EXPECT_LE(t - before, kUploadChunk);
        before = t;
    }
    EXPECT_EQ(totals.back(), contents.size());

    auto calls = recorded("/api/v1/channels/");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(text(calls[0], "mode"), "stream");
    // The filename travels in the query with form encoding, so its space becomes "+" while the
    // Korean letters become percent-encoded UTF-8.
    EXPECT_EQ(text(calls[0], "target"),
              "/api/v1/channels/" + std::string(kGeneral) +
                  "/attachments?filename=%EB%B3%B4%EA%B3%A0%EC%84%9C+2%EB%B6%84%EA%B8%B0.bin");

    // Back again, in memory and through a sink with progress.
    const DownloadSource source{DownloadSource::Attachment{att->id}};
    // The limit equals the exact size, so this also shows that a body as large as the limit is
    // accepted.
    auto whole = run(api.attachment_bytes(source, contents.size()));
    ASSERT_TRUE(whole) << whole.error().display();
    EXPECT_TRUE(whole->bytes == contents);
    std::vector<std::uint8_t> sunk;
    std::uint64_t last = 0;
    BodySink sink;
    sink.write = [&](std::span<const std::uint8_t> piece) {
        sunk.insert(sunk.end(), piece.begin(), piece.end());
        // A default error_code means success and lets the download go on.
        return std::error_code();
    };
    auto streamed = run(api.download(source, std::move(sink), [&](std::uint64_t n) { last = n; }));
    ASSERT_TRUE(streamed) << streamed.error().display();
    EXPECT_TRUE(sunk == contents);
    // Progress on downloads is a running total as well, so the last value is the whole size.
    EXPECT_EQ(last, contents.size());
}

// Covers an empty file, a file that can't be opened, a missing channel, a refused download and two
// scripted answers to an upload.
TEST_F(ApiLive, UploadEdgeCases) {
    auto api = jiwoo();
    TempFile empty({});
    int calls = 0;
    auto att = run(api.upload_file(uuid(kGeneral), empty.path(), "빈.txt", "text/plain",
                                   [&](std::uint64_t) { ++calls; }));
    ASSERT_TRUE(att) << att.error().display();
    EXPECT_EQ(att->size, 0u);
    // An empty file is still sent as one request with a body size of 0, but there are no bytes to
    // report, so the callback is never called. A progress display can't wait for a first report.
    EXPECT_EQ(calls, 0);
    auto seen = recorded("/api/v1/channels/");
    ASSERT_EQ(seen.size(), 1u);
    const json::Value* size = seen[0].find("body_size");
    // The kind is checked before as_u64 reads the value, so a missing or differently typed member
    // stops the test here.
    ASSERT_TRUE(size && size->kind() == json::Value::Kind::u64);
    EXPECT_EQ(size->as_u64(), 0u);

    auto missing_file =
        run(api.upload_file(uuid(kGeneral), "/nonexistent/qz-file", "x", "text/plain", {}));
    ASSERT_FALSE(missing_file);
    // The local open failure is reported as a file error, not as a network or server one.
    EXPECT_THAT(missing_file.error().display(), StartsWith("파일 오류: "));

    TempFile small(bytes("hello"));
    auto refused = run(api.upload_file(uuid("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"), small.path(),
                                       "a", "text/plain", {}));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().is<ClientError::Api>()) << refused.error().debug();
    EXPECT_EQ(refused.error().as<ClientError::Api>()->code, "not_found");

    // A refused download leaves the sink untouched and reads the error from the body.
    bool written = false;
    BodySink sink;
    sink.write = [&](std::span<const std::uint8_t>) {
        written = true;
        return std::error_code();
    };
    auto gone = run(api.download(
        DownloadSource{DownloadSource::Attachment{uuid("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b")}},
        std::move(sink)));
    ASSERT_FALSE(gone);
    ASSERT_TRUE(gone.error().is<ClientError::Api>()) << gone.error().debug();
    EXPECT_EQ(gone.error().as<ClientError::Api>()->code, "not_found");
    EXPECT_FALSE(written);

    // On the streamed path an error page that is not JSON is kept as the message with the code
    // "http", where the sealed path would give the transport text.
    server_->control_post("/fail", R"({"status":503,"raw":"<html>maintenance</html>"})");
    auto page = run(api.upload_file(uuid(kGeneral), small.path(), "a", "text/plain", {}));
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().debug(),
              R"(Api { status: 503, code: "http", message: "<html>maintenance</html>" })");

    // The status is a success but the body is no attachment. There is no server error to pass on,
    // so this is reported as a Network error.
    server_->control_post("/fail",
                          R"({"status":200,"raw":"{\"id\":1}","content_type":"application/json"})");
    auto undecodable = run(api.upload_file(uuid(kGeneral), small.path(), "a", "text/plain", {}));
    ASSERT_FALSE(undecodable);
    EXPECT_TRUE(undecodable.error().is<ClientError::Network>()) << undecodable.error().debug();
}

} // namespace
