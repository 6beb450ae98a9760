// The thin REST command bodies (messages, the pass-through, channels, webhooks, overwrites,
// voice, users, roles, bots, configuration) through the router against the dev server, with a
// session whose client was signed in directly. What went out is read from the server's record.
#include "app/logging.hpp"
#include "commands/rest.hpp"
#include "files/install.hpp"
#include "files/offers.hpp"
#include "support/app_fixture.hpp"
#include "support/await.hpp"
#include "support/devserver_suite.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace qz::desktop::commands {
namespace {

namespace json = protocol::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// These ids must match the data the dev server starts with: the tests use them as a text channel,
// a voice channel, a second user and the default role. kMissing stands for an id the server does
// not know.
constexpr const char* kGeneral = "c3d1a7f0-2e58-4b9a-8d20-000000000001";
constexpr const char* kVoice = "c3d1a7f0-2e58-4b9a-8d20-000000000005";
constexpr const char* kJiwoo = "5f0e3c2a-8b41-4d7e-9a10-000000000002";
constexpr const char* kRoleEveryone = "0b9c7a4e-1d2f-4a60-8c11-000000000001";
constexpr const char* kMissing = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
// Open at the end on purpose: the message goes on with the reader's reason, so tests either match
// it as a prefix or append the reason and the closing quote and brace.
const std::string kBadAnswer = R"("code":"network","message":"잘못된 응답: )";
const std::string kTransport =
    R"(err:{"code":"network","message":"암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요."})";

// "$G", "$V", "$J", "$E", "$M" in a text become the ids above.
std::string ids(std::string s) {
    // Each search starts again from the front after a replacement. That ends because the ids put
    // in contain no dollar sign, so no new placeholder can appear.
    const std::pair<const char*, const char*> names[] = {
        {"$G", kGeneral}, {"$V", kVoice}, {"$J", kJiwoo}, {"$E", kRoleEveryone}, {"$M", kMissing}};
    for (const auto& [k, v] : names)
        for (auto at = s.find(k); at != std::string::npos; at = s.find(k))
            s.replace(at, 2, v);
    return s;
}

// sign_in gives the session this user id. The offers file is looked up by it, and a restart target
// must carry it as owner to count as the user's own.
constexpr const char* kAdmin = "5f0e3c2a-8b41-4d7e-9a10-000000000001";

// Commands go in through the application fixture f, as the page would send them, and the dev
// server behind server_ records what arrives. Tests sign in first, clear or read the record, and
// then compare both the answer and the requests.
class RestCommands : public client::test::DevServerSuite {
protected:
    // Puts a session signed in as `login` into the application state.
    void sign_in(std::string_view login = "admin", std::string_view password = "kelvo-admin") {
        auto api = client::ApiClient::create(f.runtime.executor(), server_->base_url(),
                                             server_->sign_in(login, password));
        // An assertion here leaves sign_in but not the test that called it, so later failures in
        // the same test may just follow from this one.
        ASSERT_TRUE(api) << api.error().display();
        auto slot = f.state.session.try_lock();
        ASSERT_TRUE(slot);
        (**slot).emplace(Session::start(f.app, std::move(*api), *protocol::parse_uuid(kAdmin)));
        // The lock must go before the wait below: wait_for_config takes the same slot with
        // try_lock, and while this thread held it the wait could not succeed and would run into
        // its deadline.
        slot.reset();
        // The session fetches its configuration at once; wait for it so that its request
        // neither shows among a test's nor takes a failure queued for one.
        wait_for_config();
        server_->control_post("/requests/clear", "{}");
    }
    // Polls for up to ten seconds until the session holds its configuration. A failed try_lock
    // just means that another thread has the slot, so it counts as "not yet" and not as an error.
    void wait_for_config() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            auto slot = f.state.session.try_lock();
            if (slot && **slot && (**slot)->client_config().has_value())
                return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the configuration task stored nothing";
            // Lets go of the slot before yielding, so that the task being waited for can take it
            // to store its result.
            slot.reset();
            std::this_thread::yield();
        }
    }

    // The call's answer as "ok:<value>" or "err:<value>".
    std::string call(std::string_view name, std::string_view args) {
        // Each call gets a fresh id, and the answer must carry the same one. The counter has no
        // lock, so two threads must not be in call() at once.
        const std::uint64_t id = ++next_id_;
        const std::string line = f.call(id, std::string(name), ids(std::string(args)));
        // With id 7 the line {"id":7,"ok":null} loses the prefix {"id":7," and the last brace.
        // What is left, ok":null, is split at the quote and colon into "ok:null".
        const std::string prefix = "{\"id\":" + std::to_string(id) + ",\"";
        // A line of any other shape comes back marked, so it matches neither an "ok:" nor an
        // "err:" expectation and the test output shows the line itself.
        if (!line.starts_with(prefix) || line.back() != '}')
            return "no answer: " + line;
        std::string rest = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        const auto quote = rest.find("\":");
        return rest.substr(0, quote) + ":" + rest.substr(quote + 2);
    }
    // Drops the "ok:" from a successful answer and returns the JSON text. An error fails the test
    // but does not stop it, so the caller goes on with what is left; the min keeps substr in range
    // for a very short answer.
    std::string ok_of(std::string_view name, std::string_view args) {
        auto a = call(name, args);
        EXPECT_THAT(a, StartsWith("ok:")) << name << " " << args;
        return a.substr(std::min<std::size_t>(3, a.size()));
    }
    // Queues one answer that the dev server gives to a later request in place of its own. The
    // control body sets the status and the content, and may name a method and path so that other
    // requests pass it by.
    void fail_next(std::string_view control_body) {
        server_->control_post("/fail", ids(std::string(control_body)));
    }

    // The recorded API requests, oldest first.
    std::vector<json::Value> recorded() {
        // Reading also clears the server's record, so a second call returns just what came in
        // since. Tests that need the list twice keep the result, and some call this merely to
        // throw away earlier requests.
        std::vector<json::Value> out;
        const json::Value all = server_->control_get("/requests");
        // The session's own gateway connection is not a test's request.
        for (const auto& r : all.as_array())
            if (text(r, "target").starts_with("/api/v1/") && text(r, "mode") != "gateway")
                out.push_back(r);
        server_->control_post("/requests/clear", "{}");
        return out;
    }
    // "<METHOD> <target> <body_text>" of each recorded request.
    std::vector<std::string> sent() {
        // Built on recorded(), so it empties the record as well. A request without a text body
        // ends at its target with no trailing space, which is how the tests tell "no body" from a
        // body.
        std::vector<std::string> out;
        for (const auto& r : recorded()) {
            std::string line = text(r, "method") + " " + text(r, "target");
            if (const auto* b = r.find("body_text"); b && b->is_string())
                line += " " + b->as_string();
            out.push_back(line);
        }
        return out;
    }
    // Gives an empty string both for a missing member and for one that is not a string, so
    // comparisons need no separate check.
    static std::string text(const json::Value& v, std::string_view key) {
        const json::Value* m = v.find(key);
        return m && m->is_string() ? m->as_string() : std::string();
    }

    testing::AppFixture f;
    std::uint64_t next_id_ = 0;
};

const std::string kMessages = ids("/api/v1/channels/$G/messages");

TEST_F(RestCommands, MessagesPageSendEditAndDelete) {
    sign_in();
    auto page = json::Document::parse(ok_of("list_messages", R"({"channelId":"$G"})"));
    ASSERT_TRUE(page && page->root().is_array());
    const auto& all = page->root().as_array();
    // The three oldest entries of this page serve as paging marks below, so the general channel
    // needs at least three messages.
    ASSERT_GE(all.size(), 3u);
    const auto id = [&](std::size_t i) {
        return text(all[i], "id");
    };
    // The three marks go out in the fixed order before, after, around, with the limit last. The
    // limit is 50 when the caller names none, as the first request shows.
    ok_of("list_messages", "{\"channelId\":\"$G\",\"before\":\"" + id(2) + "\",\"after\":\"" +
                               id(0) + "\",\"around\":\"" + id(1) + "\"}");
    EXPECT_THAT(sent(), ::testing::ElementsAre("GET " + kMessages + "?limit=50",
                                               "GET " + kMessages + "?before=" + id(2) + "&after=" +
                                                   id(0) + "&around=" + id(1) + "&limit=50"));

    // The empty text goes out as given; the server's refusal comes back as its own.
    EXPECT_EQ(call("send_message", R"({"channelId":"$G","content":"","alsoInChannel":null})"),
              R"(err:{"code":"empty_message","message":"내용이 없는 메시지는 보낼 수 없습니다."})");
    // Each optional field is spelled out in the request: a null alsoInChannel becomes false,
    // missing lists become empty, and a missing reply or thread becomes null.
    EXPECT_THAT(
        sent(),
        ::testing::ElementsAre(
            "POST " + kMessages +
            R"( {"content":"","embeds":[],"reply_to":null,"attachment_ids":[],"p2p_files":[],"thread_id":null,"also_in_channel":false,"buttons":[]})"));

    auto message =
        json::Document::parse(ok_of("send_message", R"({"channelId":"$G","content":"고칠 글"})"));
    ASSERT_TRUE(message);
    const std::string m = text(message->root(), "id");
    // Left without its closing brace so that each call below can add its own members and then
    // close it.
    const std::string at = "{\"channelId\":\"$G\",\"messageId\":\"" + m + "\"";
    EXPECT_THAT(ok_of("edit_message", at + R"(,"content":"고친 글"})"),
                HasSubstr(R"("content":"고친 글")"));
    EXPECT_EQ(call("delete_message", at + "}"), "ok:null");
    // A deletion does not look at the body of a successful answer: this one has content, and the
    // result is still null.
    fail_next(R"({"status":200,"body":{"deleted":true}})");
    EXPECT_EQ(call("delete_message", at + "}"), "ok:null");
    const auto out = sent();
    ASSERT_EQ(out.size(), 4u);
    // An edit that gives just the text sends null for embeds and buttons, unlike a new message,
    // which sends empty lists.
    EXPECT_EQ(out[1], "PATCH " + kMessages + "/" + m +
                          R"( {"content":"고친 글","embeds":null,"buttons":null})");
    EXPECT_EQ(out[2], "DELETE " + kMessages + "/" + m);
}

TEST_F(RestCommands, AnswersThatAreNotTheRecordOrNotSealedProperly) {
    sign_in();
    struct Case {
        const char* fail;
        std::string want; // prefix of the answer
    };
    // A sealed answer that is not a list of messages, or has no content, is a bad answer. A
    // refusal with a code and a message is passed on unchanged. Answers that arrive unsealed, and
    // a refusal without those two members, give the transport error, even when the status is 200
    // and the body is valid JSON.
    const std::vector<Case> cases = {
        {R"({"status":200,"sealed_raw":"{\"x\":1}"})", "err:{" + kBadAnswer + "invalid type: map"},
        {R"({"status":204})", "err:{" + kBadAnswer},
        {R"({"status":200,"sealed_raw_b64":"WyL/Il0="})", "err:{" + kBadAnswer},
        {R"({"status":403,"body":{"code":"forbidden","message":"missing permission: X"}})",
         R"(err:{"code":"forbidden","message":"missing permission: X"})"},
        {R"({"status":502,"raw":"<html>proxy</html>"})", kTransport},
        {R"({"status":409,"body":{"unexpected":true}})", kTransport},
        {R"({"status":200,"raw":"[]","content_type":"application/json"})", kTransport},
    };
    // The queued answer is used up by the one call that follows, so the cases do not affect each
    // other. Matching the start is enough because some reasons continue with a position.
    for (const auto& c : cases) {
        fail_next(c.fail);
        EXPECT_THAT(call("list_messages", R"({"channelId":"$G"})"), StartsWith(c.want)) << c.fail;
    }
    // Exactly one request each: nothing is retried.
    EXPECT_EQ(recorded().size(), cases.size());
}

TEST_F(RestCommands, PassThroughQueriesBodiesAndAnswers) {
    sign_in();
    // Query members in ascending name order, form-encoded.
    ok_of("api_call",
          R"({"method":"GET","path":"/channels/$G/messages","query":{"b":1,"a":"x y"}})");
    // The members were given as b, then a. They go out sorted, the space in "x y" becomes a plus,
    // and the number is written as its digits.
    EXPECT_THAT(sent(), ::testing::ElementsAre("GET " + kMessages + "?a=x+y&b=1"));
    // Answers in document form at every depth, the last of a repeated key winning; 204 is null.
    fail_next(R"({"status":200,"sealed_raw":"{\"z\":[{\"b\":1,\"a\":2}],\"a\":1,\"a\":3}"})");
    // The second "a" replaces the first, so 1 is gone and 3 stays. Keys are sorted in the inner
    // object too, where b came before a.
    EXPECT_EQ(call("api_call", R"({"method":"GET","path":"/users/@me"})"),
              R"(ok:{"a":3,"z":[{"a":2,"b":1}]})");
    fail_next(R"({"status":204})");
    EXPECT_EQ(call("api_call", R"({"method":"POST","path":"/channels/$G/read","body":null})"),
              "ok:null");
    // A complete value followed by more text is refused as a whole, and the array in front of it
    // is not returned.
    fail_next(R"({"status":200,"sealed_raw":"[1,2] x"})");
    EXPECT_THAT(call("api_call", R"({"method":"GET","path":"/users/@me"})"),
                StartsWith("err:{" + kBadAnswer));
    // Nesting past the reader's limit is refused, not followed.
    fail_next("{\"status\":200,\"sealed_raw\":\"" + std::string(200, '[') + "\"}");
    EXPECT_THAT(call("api_call", R"({"method":"GET","path":"/users/@me"})"),
                StartsWith("err:{" + kBadAnswer + "recursion limit exceeded"));
    // A body goes with any method; non-ASCII path bytes go out percent-encoded.
    EXPECT_THAT(call("api_call", R"({"method":"DELETE","path":"/검색","body":{"k":[true]}})"),
                HasSubstr("not_found"));
    // The POST shows no body although the call gave one: a null body is sent as none. The DELETE
    // keeps its object. Each of the queued answers also used up one request, so five calls give
    // five lines.
    EXPECT_THAT(sent(), ::testing::ElementsAre(
                            "GET /api/v1/users/@me", "POST " + ids("/api/v1/channels/$G/read"),
                            "GET /api/v1/users/@me", "GET /api/v1/users/@me",
                            R"(DELETE /api/v1/%EA%B2%80%EC%83%89 {"k":[true]})"));
    // A member that cannot be a query pair fails before anything is sent.
    for (const char* q : {R"({"a":null})", R"({"a":[1]})", R"({"a":{}})"})
        EXPECT_THAT(call("api_call",
                         std::string(R"({"method":"GET","path":"/users/@me","query":)") + q + "}"),
                    StartsWith(R"(err:{"code":"network","message":"서버에 연결할 수 없습니다: )"))
            << q;
    // An empty record shows that the query is checked while the request is still being built.
    EXPECT_TRUE(recorded().empty());
}

TEST_F(RestCommands, ChannelsDmsAndWebhooks) {
    sign_in();
    // The unknown member "extra" is accepted here and left out of the request; the fields that
    // were not given are filled with their defaults.
    auto made = json::Document::parse(
        ok_of("create_channel", R"({"req":{"name":"새 채널","kind":"text","extra":1}})"));
    ASSERT_TRUE(made);
    const std::string c = text(made->root(), "id");
    const std::string at = "{\"channelId\":\"" + c + "\"";
    const std::string path = "/api/v1/channels/" + c;
    // category_id has three states. Left out, its key is not sent; null is sent as null; an id is
    // sent as the id. is_private is likewise absent unless given, while name, topic and position
    // go out as null when missing.
    ok_of("update_channel", at + R"(,"req":{"name":"이름"}})");
    ok_of("update_channel", at + R"(,"req":{"category_id":null}})");
    ok_of("update_channel", at + R"(,"req":{"category_id":"$M","is_private":false}})");
    ok_of("open_dm", R"({"userId":"$J"})");
    EXPECT_THAT(
        sent(),
        ::testing::ElementsAre(
            R"(POST /api/v1/channels {"name":"새 채널","kind":"text","topic":null,"is_private":false,"member_ids":[],"org_unit_id":null,"auto_join":false,"voice_approval":false,"voice_mute_on_join":false,"voice_mic_approval":false,"voice_exempt":[],"category_id":null})",
            "PATCH " + path +
                R"( {"name":"이름","topic":null,"position":null,"sync_permissions":false})",
            "PATCH " + path +
                R"( {"name":null,"topic":null,"position":null,"category_id":null,"sync_permissions":false})",
            "PATCH " + path +
                ids(R"( {"name":null,"topic":null,"position":null,"category_id":"$M","sync_permissions":false,"is_private":false})"),
            ids(R"(POST /api/v1/dms {"user_id":"$J"})")));

    EXPECT_EQ(ok_of("list_webhooks", at + "}"), "[]");
    auto hook = json::Document::parse(ok_of("create_webhook", at + R"(,"name":"배포"})"));
    ASSERT_TRUE(hook);
    EXPECT_THAT(text(hook->root(), "url"), StartsWith("https://localhost:"));
    // A listing needs a body, so an empty 204 is a bad answer here, whereas the delete commands
    // accept it as success.
    fail_next(R"({"status":204})");
    EXPECT_THAT(call("list_webhooks", at + "}"), StartsWith("err:{" + kBadAnswer));
    EXPECT_EQ(call("delete_webhook", "{\"webhookId\":\"" + text(hook->root(), "id") + "\"}"),
              "ok:null");
    EXPECT_EQ(call("delete_channel", at + "}"), "ok:null");
    const auto out = sent();
    // The five are the listing, the creation, the listing that got the queued answer, and the two
    // deletions, so indexes 1 and 3 are the webhook's creation and removal.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[1], "POST " + path + R"(/webhooks {"name":"배포","avatar_url":null})");
    EXPECT_EQ(out[3], "DELETE /api/v1/webhooks/" + text(hook->root(), "id"));
}

TEST_F(RestCommands, OverwritesKeepTheExactSetsAndVoiceJoinReadsItsRecord) {
    sign_in();
    const std::string target = R"("channelId":"$G","kind":"user","targetId":"$J")";
    // 18446744073709551615 is the largest unsigned 64-bit value. It must go out digit for digit,
    // which it would not do after passing through a double.
    EXPECT_EQ(call("set_overwrite", "{" + target + R"(,"allow":18446744073709551615,"deny":0})"),
              "ok:null");
    // The server answers with less than was sent: 34359738367 is 2^35 - 1, so 35 low bits remain.
    // The trimming is in the server's answer, as the recorded PUT below still has the full number.
    EXPECT_EQ(ok_of("list_overwrites", R"({"channelId":"$G"})"),
              ids(R"([{"kind":"user","target_id":"$J","allow":34359738367,"deny":0}])"));
    fail_next(R"({"status":200,"body":{"ok":true}})");
    EXPECT_EQ(call("set_overwrite", "{" + target + R"(,"allow":0,"deny":0})"), "ok:null");
    EXPECT_EQ(call("delete_overwrite", "{" + target + "}"), "ok:null");
    const std::string path = ids("/api/v1/channels/$G/overwrites");
    EXPECT_THAT(sent(),
                ::testing::ElementsAre(
                    "PUT " + path + ids(R"(/user/$J {"allow":18446744073709551615,"deny":0})"),
                    "GET " + path, "PUT " + path + ids(R"(/user/$J {"allow":0,"deny":0})"),
                    "DELETE " + path + ids("/user/$J")));

    auto join = json::Document::parse(ok_of("voice_join", R"({"channelId":"$V"})"));
    ASSERT_TRUE(join);
    EXPECT_EQ(join->root().find("mute_on_join")->as_bool(), false);
    fail_next(R"({"status":200,"sealed_raw":"{\"url\":\"wss://x\"}"})");
    EXPECT_EQ(call("voice_join", R"({"channelId":"$V"})"),
              "err:{" + kBadAnswer + "missing field `token` at line 1 column 17\"}");
    // The general channel is not a voice channel. The refusal is the server's own code and
    // message, passed on as they came.
    EXPECT_EQ(call("voice_join", R"({"channelId":"$G"})"),
              R"(err:{"code":"bad_request","message":"음성 채널이 아닙니다."})");
}

TEST_F(RestCommands, UsersRolesBotsAndConfiguration) {
    sign_in();
    // An empty change is still sent, with null for each field the caller left out, and the server
    // takes it as no change to the role below.
    ok_of("update_user", R"({"userId":"$J","req":{}})");
    EXPECT_THAT(ok_of("update_role", R"({"roleId":"$E","req":{}})"),
                HasSubstr(R"("is_default":true)"));
    EXPECT_THAT(ok_of("set_user_roles", R"({"userId":"$J","roleIds":[]})"),
                HasSubstr(R"("role_ids":[])"));
    EXPECT_THAT(
        sent(),
        ::testing::ElementsAre(
            ids(R"(PATCH /api/v1/users/$J {"job_grade":null,"display_name":null,"avatar_url":null,"password":null,"is_disabled":null,"title":null,"phone":null,"mobile":null})"),
            ids(R"(PATCH /api/v1/roles/$E {"name":null,"color":null,"position":null,"permissions":null})"),
            ids(R"(PUT /api/v1/users/$J/roles {"role_ids":[]})")));

    EXPECT_EQ(
        call(
            "create_user",
            R"({"req":{"email":"new@kelvo.test","username":"jiwoo","display_name":"x","password":"비밀-1234"}})"),
        R"(err:{"code":"conflict","message":"이미 사용 중인 아이디입니다."})");
    // The password shows up masked in the server's record, so this compares the presence and place
    // of the field and not its value. Fields the caller left out go as null.
    EXPECT_THAT(
        sent(),
        ::testing::ElementsAre(
            R"(POST /api/v1/users {"job_grade":null,"phone":null,"mobile":null,"hire_date":null,"email":"new@kelvo.test","username":"jiwoo","display_name":"x","password":"<redacted>","temporary_password":null,"role_ids":null})"));

    // The bot's token reaches the page in the answer.
    auto bot = json::Document::parse(
        ok_of("create_bot", R"({"req":{"username":"alarm-bot","display_name":"알림봇"}})"));
    ASSERT_TRUE(bot);
    EXPECT_GE(text(bot->root(), "token").size(), 20u);
    // The answer has a token but no user. It is refused as a whole instead of being handed over in
    // part; the object is 13 characters long, which gives the column below.
    fail_next(R"({"status":200,"sealed_raw":"{\"token\":\"t\"}"})");
    EXPECT_EQ(call("create_bot", R"({"req":{"username":"b2","display_name":"b"}})"),
              "err:{" + kBadAnswer + "missing field `user` at line 1 column 13\"}");

    auto role =
        json::Document::parse(ok_of("create_role", R"({"req":{"name":"검토자","permissions":3}})"));
    ASSERT_TRUE(role);
    // A role made a moment ago can be deleted; the default role cannot, and that refusal comes
    // from the server.
    EXPECT_EQ(call("delete_role", "{\"roleId\":\"" + text(role->root(), "id") + "\"}"), "ok:null");
    EXPECT_EQ(call("delete_role", R"({"roleId":"$E"})"),
              R"(err:{"code":"bad_request","message":"기본 역할은 삭제할 수 없습니다."})");
    recorded();
}

// Once the session's task has stored its copy, calls answer it without asking the server,
// even when the server would fail.
TEST_F(RestCommands, ClientConfigAnswersTheStoredCopy) {
    // sign_in returns once the configuration is stored, so both calls below are certain to find
    // the copy. Without that wait the first could race with the session's own request.
    sign_in();
    recorded();
    fail_next(R"({"status":503,"body":{"code":"maintenance","message":"점검 중"}})");
    EXPECT_THAT(ok_of("client_config", "{}"), StartsWith(R"({"max_upload_bytes":)"));
    EXPECT_THAT(ok_of("client_config", "{}"), StartsWith(R"({"max_upload_bytes":)"));
    // The empty record is the real proof: the queued 503 was not used up, so neither call reached
    // the server.
    EXPECT_TRUE(sent().empty());
    server_->control_post("/requests/clear", "{}");
}

TEST_F(RestCommands, TokensReachTheAnswerAndNoLogEvenAtTrace) {
    std::ostringstream logged;
    // Logging goes in before the sign-in, so the lines written while the session starts are
    // searched as well.
    install_logging(*LogFilter::parse("trace"),
                    std::make_shared<spdlog::sinks::ostream_sink_mt>(logged));
    sign_in();
    auto bot = json::Document::parse(
        ok_of("create_bot", R"({"req":{"username":"trace-bot","display_name":"봇"}})"));
    auto join = json::Document::parse(ok_of("voice_join", R"({"channelId":"$V"})"));
    ASSERT_TRUE(bot && join);
    // Flushed first, so that lines a logger still holds back are in the stream before it is
    // searched.
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
    for (const auto* doc : {&*bot, &*join}) {
        const std::string token = text(doc->root(), "token");
        // A very short token could turn up in the log by chance, so the length is checked before
        // the search.
        ASSERT_GE(token.size(), 20u);
        EXPECT_THAT(logged.str(), ::testing::Not(HasSubstr(token)));
    }
    // The loggers hold a sink that writes to the local stream, so they are dropped before the
    // stream goes out of scope.
    spdlog::drop_all();
}

TEST_F(RestCommands, BadArgumentsAnswerBeforeAnythingIsSent) {
    sign_in();
    struct Case {
        const char* command;
        const char* args;
        const char* reason; // after "invalid args `<key>` for command `<command>`: "
    };
    // 1.0 is refused although its value is whole. 18446744073709551616 is one past the unsigned
    // 64-bit range, so it is read as a double and printed rounded. The outer argument names are
    // camel case but the members of req are snake case, which is why displayName counts as
    // missing.
    const std::vector<Case> cases = {
        {"set_overwrite", R"({"channelId":"$G","kind":"User","targetId":"$J","allow":1,"deny":0})",
         "unknown variant `User`, expected `role` or `user`"},
        {"set_overwrite",
         R"({"channelId":"$G","kind":"role","targetId":"$J","allow":1.0,"deny":0})",
         "invalid type: floating point `1.0`, expected u64"},
        {"set_overwrite", R"({"channelId":"$G","kind":"role","targetId":"$J","allow":-1,"deny":0})",
         "invalid value: integer `-1`, expected u64"},
        {"set_overwrite",
         R"({"channelId":"$G","kind":"role","targetId":"$J","allow":0,"deny":18446744073709551616})",
         "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {"update_channel", R"({"channelId":"$G","req":{"category_id":5}})",
         "invalid type: integer `5`, expected a formatted UUID string"},
        {"create_channel", R"({"req":{"name":"x"}})", "missing field `kind`"},
        {"set_user_roles", R"({"userId":"$J","roleIds":["x"]})",
         "UUID parsing failed: invalid character: found `x` at 1"},
        {"create_user", R"({"req":{"email":"e","username":"u","displayName":"d","password":"p"}})",
         "missing field `display_name`"},
        {"create_user",
         R"({"req":{"email":"e","username":"u","display_name":"d","password":918273}})",
         "invalid type: integer, expected a string"},
    };
    for (const auto& c : cases) {
        const std::string answer = call(c.command, c.args);
        // These errors are a plain JSON string, not an object with a code and a message like the
        // errors of the commands themselves.
        EXPECT_THAT(answer, StartsWith("err:\"invalid args `")) << c.args;
        EXPECT_THAT(answer, HasSubstr(std::string("`: ") + c.reason)) << c.args;
        // The last case gives a number as the password. The message names its type but leaves out
        // the value, unlike the other type errors, which quote what they found.
        EXPECT_THAT(answer, ::testing::Not(HasSubstr("918273")));
    }
    EXPECT_TRUE(recorded().empty());
}

TEST_F(RestCommands, OfferCommandsListWithdrawAndReceive) {
    namespace fs = std::filesystem;
    namespace p2p = client::p2p;
    // Listing works without a sign-in and gives an empty list; withdrawing and receiving need a
    // session and say so.
    EXPECT_EQ(ok_of("p2p_shared", "{}"), "[]");
    for (auto [name, args] : {std::pair{"p2p_unshare", R"({"offerId":"$M"})"},
                              std::pair{"p2p_receive", R"({"ownerId":"$J","file":{"offer_id":"$M","filename":"a.txt","content_type":"text/plain","size":1}})"}})
        EXPECT_EQ(call(name, args), R"(err:{"code":"unauthorized","message":"로그인이 필요합니다"})");

    // A random directory for this run, so that the counts of its entries further down are not
    // upset by earlier leftovers.
    const fs::path home = fs::temp_directory_path() / ("qz-offers-" + protocol::to_string(protocol::uuid_v4()));
    f.settings.config_dir = home / "config";
    f.settings.downloads_dir = home / "Downloads";
    std::ostringstream logged;
    install_logging(*LogFilter::parse("warn"), std::make_shared<spdlog::sinks::ostream_sink_mt>(logged));
    sign_in();
    // The engine is taken out while the slot is locked and the lock is then released, since the
    // commands below need the session themselves. The handle still reaches the session's engine:
    // offers shared through it show up in the commands' answers.
    std::optional<p2p::P2pEngine> engine;
    {
        auto slot = f.state.session.try_lock();
        engine = (**slot)->p2p();
    }
    // 100000000000 + n has twelve digits for each n used here, which is the length of the last
    // group of a UUID, so offer(1) ends in 100000000001.
    const auto offer = [](int n) {
        return *protocol::parse_uuid("0190a1b2-c3d4-4e5f-8a9b-" + std::to_string(100000000000 + n));
    };
    // An entry with no JSON form (a path that is not UTF-8) is left out of the file on its own.
    engine->share(offer(1), p2p::SharedFile{home / "kept.txt", "kept.txt", 4, std::nullopt});
    engine->share(offer(2), p2p::SharedFile{home / "\xff.txt", "bad.txt", 4, std::nullopt});
    for (int n = 3; n <= 103; ++n)
        engine->share(offer(n), p2p::SharedFile{home / "w.txt", "w.txt", 1, std::nullopt});
    auto shared = ok_of("p2p_shared", "{}");
    // 102 commas separate 103 ids: offers 1 and 2 and the 101 from 3 to 103. The one whose path is
    // not UTF-8 is still listed, as it is missing from the stored file alone.
    EXPECT_EQ(std::count(shared.begin(), shared.end(), ','), 102);

    // The dev server never heard of these offers: its 404 counts as withdrawn.
    for (int n = 3; n <= 103; ++n)
        ASSERT_EQ(call("p2p_unshare", R"({"offerId":")" + protocol::to_string(offer(n)) + "\"}"), "ok:null");
    // One request for each of the 101 withdrawals, from 3 to 103.
    EXPECT_EQ(sent().size(), 101u);
    const auto file = *files::offers_file(f.app, *protocol::parse_uuid(kAdmin));
    std::ifstream in(file);
    const std::string stored{std::istreambuf_iterator<char>(in), {}};
    // Offer 1 alone remains: 2 could not be written and the others were withdrawn. The whole text
    // is compared, so a change to the stored format fails here.
    EXPECT_EQ(stored, "{\"" + protocol::to_string(offer(1)) + R"(":{"path":")" + (home / "kept.txt").string() +
                          R"(","filename":"kept.txt","size":4,"upload":null}})");
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
    // The warning identifies the offer by its id, and the check after it makes sure that the
    // file's path stays out of the log.
    EXPECT_THAT(logged.str(), HasSubstr("could not serialize P2P offers offer_id=" + protocol::to_string(offer(2))));
    EXPECT_THAT(logged.str(), ::testing::Not(HasSubstr("\xff.txt")));
    // The stream goes with this test; later lines go nowhere.
    install_logging(*LogFilter::parse("warn"), std::make_shared<spdlog::sinks::null_sink_mt>());
    {
        auto slot = f.state.session.try_lock();
        auto& withdrawn = (**slot)->withdrawn();
        // The list keeps the latest 100, newest first. With 101 withdrawals the oldest one, offer
        // 3, has dropped off, so it runs from 103 down to 4.
        ASSERT_EQ(withdrawn.size(), 100u);
        EXPECT_EQ(withdrawn.front().first, offer(103));
        EXPECT_EQ(withdrawn.back().first, offer(4));
    }

    // Any other refusal is the answer; the local withdrawal stands.
    fail_next(R"({"status":500,"body":{"code":"internal","message":"고장"}})");
    EXPECT_EQ(call("p2p_unshare", R"({"offerId":")" + protocol::to_string(offer(1)) + "\"}"),
              R"(err:{"code":"internal","message":"고장"})");
    // The offer is taken away locally whatever the server says, so a failed request does not leave
    // the file on offer.
    EXPECT_FALSE(engine->is_shared(offer(1)));

    const auto id = ok_of("p2p_receive", R"({"ownerId":"$J","file":{"offer_id":"$M","filename":"../보고서.txt","content_type":"text/plain","size":0}})");
    // A UUID has 36 characters, and the two JSON quotes make 38.
    EXPECT_EQ(id.size(), 38u);
    // The hostile name stays inside the downloads folder: the reservation is there alone.
    std::vector<std::string> reserved;
    for (const auto& e : fs::directory_iterator(f.settings.downloads_dir))
        reserved.push_back(e.path().filename().string());
    ASSERT_EQ(reserved.size(), 1u);
    EXPECT_THAT(reserved[0], ::testing::EndsWith(".part"));
    EXPECT_THAT(reserved[0], ::testing::Not(HasSubstr("..")));
    // The two entries are the config and Downloads folders. A name that had climbed out through
    // "../" would be a third one here.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(home), {}).size(), 2u);
    {
        auto slot = f.state.session.try_lock();
        (**slot).reset(); // the engine stops the reception and drops its partial file
    }
    fs::remove_all(home);
}

TEST_F(RestCommands, RestartOffersAWithdrawnFileAgain) {
    namespace fs = std::filesystem;
    namespace p2p = client::p2p;
    const fs::path home = fs::temp_directory_path() / ("qz-restart-" + protocol::to_string(protocol::uuid_v4()));
    // A folder with the wanted file name, used below as a pick that has the right name but is not
    // a file.
    fs::create_directories(home / "dir" / "보고서.txt");
    f.settings.config_dir = home / "config";
    const fs::path original = home / "보고서.txt";
    std::ofstream(original) << "12345";
    std::ofstream(home / "다른.txt") << "12345";
    std::ofstream(home / "dir" / "보고서.txt.bak") << "1234";
    // The same name decomposed (NFD): it looks alike, but its bytes differ.
    const std::string decomposed = "\xe1\x84\x87\xe1\x85\xa9\xe1\x84\x80\xe1\x85\xa9\xe1\x84\x89\xe1\x85\xa5.txt";
    fs::create_directories(home / "nfd");
    std::ofstream(home / "nfd" / decomposed) << "12345";
    sign_in();
    std::optional<p2p::P2pEngine> engine;
    {
        auto slot = f.state.session.try_lock();
        engine = (**slot)->p2p();
    }
    const std::string old_id = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4c00";
    // Builds the restart arguments for the same old offer each time; whether it says withdrawn and
    // who owns it are the two things the tests vary. The size of 5 matches the five bytes written
    // above.
    const auto target = [&](bool withdrawn, std::string_view owner) {
        return R"({"target":{"file":{"offer_id":")" + old_id +
               R"(","filename":"보고서.txt","content_type":"text/plain","size":5,"withdrawn":)" +
               (withdrawn ? "true" : "false") + R"(},"owner_id":")" + std::string(owner) +
               R"(","message_id":"$M","channel_id":"$G","also_in_channel":false}})";
    };
    const std::string refused = R"(err:{"code":"file","message":"내가 공유 중지한 파일만 재시작할 수 있습니다."})";
    EXPECT_EQ(call("p2p_restart", target(false, kAdmin)), refused);
    EXPECT_EQ(call("p2p_restart", target(true, kJiwoo)), refused);
    // Both refusals come before any file dialog is opened.
    EXPECT_THAT(f.platform_lines(), ::testing::Not(HasSubstr("dialog_pick")));

    // Withdrawn here with the file untouched: offered again without a dialog, announced by a
    // new message (this server does not take restart requests by default).
    struct stat st {};
    ::stat(original.c_str(), &st);
    // The stored time has to equal the file's own to the nanosecond, or the restart would not take
    // the file as untouched.
    const p2p::SystemTime mtime{std::chrono::duration_cast<p2p::SystemTime::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec))};
    // Channel, thread and the also_in_channel flag repeat those of the restart target; a
    // difference in any of them would rule out reusing the file without asking.
    engine->share(*protocol::parse_uuid(old_id),
                  p2p::SharedFile{original, "보고서.txt", 5,
                                  p2p::UploadTarget{*protocol::parse_uuid(kGeneral), std::nullopt, false, mtime}});
    // The target claims to be withdrawn but the engine still shares the offer, and the engine's
    // state decides.
    EXPECT_EQ(call("p2p_restart", target(true, kAdmin)), refused) << "still served";
    EXPECT_EQ(ok_of("p2p_unshare", R"({"offerId":")" + old_id + "\"}"), "null");
    // Throws away the request of the withdrawal, so that the count below covers the restart alone.
    recorded();
    const std::string fresh = ok_of("p2p_restart", target(true, kAdmin));
    ASSERT_EQ(fresh.size(), 38u);
    // Cuts the quotes off the answer. The restarted file has a new id, and that id is already
    // being served when the command returns.
    EXPECT_TRUE(engine->is_shared(*protocol::parse_uuid(fresh.substr(1, 36))));
    auto posted = sent();
    ASSERT_EQ(posted.size(), 2u); // the configuration, then the message
    EXPECT_THAT(posted[1], StartsWith(ids("POST /api/v1/channels/$G/messages {\"content\":\"\"")));
    EXPECT_THAT(posted[1], HasSubstr(R"("p2p_files":[{"offer_id":)" + fresh +
                                     R"(,"filename":"보고서.txt","content_type":"text/plain","size":5,"withdrawn":false)"));
    EXPECT_THAT(f.platform_lines(), ::testing::Not(HasSubstr("dialog_pick")));

    // Asked again, the dialog picks the source; its answers that do not fit are refused.
    const std::string wrong = R"(err:{"code":"file","message":"기존 파일과 이름 및 크기가 같은 원본을 선택해 주세요."})";
    struct Pick {
        std::string entries;
        std::string answer;
    } picks[] = {
        {"\"cancel\"", "ok:null"},
        {R"(["https://example.invalid/보고서.txt"])", "ok:null"},
        {"[\"" + (home / "다른.txt").string() + "\"]", wrong},
        {"[\"" + (home / "dir" / "보고서.txt").string() + "\"]", wrong},
        {"[\"" + (home / "nfd" / decomposed).string() + "\"]", wrong},
        {"[\"" + (home / "없는.txt").string() + "\"]", R"(err:{"code":"file","message":"파일을 읽을 수 없습니다."})"},
    };
    for (const auto& p : picks) {
        // The scripted answer has to be in place before the call, because the dialog opens while
        // the command runs.
        ASSERT_TRUE(f.dialogs.script(json::Document::parse(R"({"pick":)" + p.entries + "}")->root()));
        EXPECT_EQ(call("p2p_restart", target(true, kAdmin)), p.answer) << p.entries;
    }
    EXPECT_THAT(f.platform_lines(), HasSubstr(R"("title":"원본 파일 선택 · 보고서.txt")"));

    // With restart requests on, the server refuses one for a message it does not have: the new
    // offer is withdrawn again.
    server_->control_post("/client-config", R"({"p2p_restart":true})");
    ASSERT_TRUE(f.dialogs.script(json::Document::parse("{\"pick\":[\"" + original.string() + "\"]}")->root()));
    // The same count afterwards shows that the offer made for this attempt is gone and that the
    // earlier one was left alone.
    const auto before = engine->shared().size();
    EXPECT_THAT(call("p2p_restart", target(true, kAdmin)), StartsWith(R"(err:{"code":"not_found")"));
    EXPECT_EQ(engine->shared().size(), before);
    // The configuration refresh that the switch announces may come after the request.
    posted = sent();
    // Searched from the end and by address, since the position of the request in the record is not
    // fixed.
    const auto restart = std::find_if(posted.rbegin(), posted.rend(), [](const std::string& line) {
        return line.starts_with("POST /api/v1/p2p-offers/");
    });
    ASSERT_NE(restart, posted.rend());
    EXPECT_THAT(*restart, StartsWith("POST /api/v1/p2p-offers/" + old_id + "/restart {\"channel_id\":"));
    // Switched back off so that the setting does not outlast this test on the server.
    server_->control_post("/client-config", R"({"p2p_restart":false})");
    {
        auto slot = f.state.session.try_lock();
        (**slot).reset();
    }
    fs::remove_all(home);
}

TEST_F(RestCommands, SendFilesThroughTheServerOrPeerToPeer) {
    namespace fs = std::filesystem;
    namespace p2p = client::p2p;
    const fs::path home = fs::temp_directory_path() / ("qz-send-" + protocol::to_string(protocol::uuid_v4()));
    fs::create_directories(home);
    f.settings.config_dir = home / "config";
    std::ofstream(home / "a.txt") << "aaaa";
    std::ofstream(home / "b.png") << "png!";
    // Each call registers the file anew and returns the token the page would hold, so a file whose
    // token was used up can be registered again.
    const auto token = [&](const char* name) {
        return protocol::to_string(f.state.files->register_files({home / name}).at(0).token);
    };
    // The brackets and commas are written by hand: an output longer than the opening bracket
    // already has an item, so the next one gets a comma in front.
    const auto args = [&](std::vector<std::string> tokens, std::vector<std::string> images, std::string_view mode) {
        const auto list = [](const std::vector<std::string>& v) {
            std::string out = "[";
            for (const auto& t : v)
                out += (out.size() > 1 ? ",\"" : "\"") + t + "\"";
            return out + "]";
        };
        return R"({"channelId":"$G","tokens":)" + list(tokens) + R"(,"imageTokens":)" + list(images) +
               R"(,"mode":")" + std::string(mode) + R"(","content":"파일"})";
    };
    const std::string a = token("a.txt");
    const std::string image = token("b.png");

    // No files to send comes first, before the sign-in and whatever the images are.
    for (const char* mode : {"server", "p2p"})
        EXPECT_EQ(call("send_files", args({}, {image}, mode)),
                  R"(err:{"code":"file","message":"보낼 파일이 없습니다"})");
    EXPECT_EQ(call("send_files", args({a}, {}, "p2p")), R"(err:{"code":"unauthorized","message":"로그인이 필요합니다"})");
    sign_in();
    EXPECT_EQ(call("send_files", args({kMissing}, {}, "p2p")),
              R"(err:{"code":"file","message":"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요."})");
    // The unknown token is found before any upload starts or a message is posted.
    EXPECT_TRUE(sent().empty());

    std::optional<p2p::P2pEngine> engine;
    {
        auto slot = f.state.session.try_lock();
        engine = (**slot)->p2p();
    }
    const auto offers_file = *files::offers_file(f.app, *protocol::parse_uuid(kAdmin));

    // A refused message withdraws the new offers; the uploaded image stays on the server and
    // nothing is stored; every token still resolves.
    fail_next(R"({"method":"POST","path":"/api/v1/channels/$G/messages","status":500,"body":{"code":"internal","message":"고장"}})");
    EXPECT_EQ(call("send_files", args({a, a}, {image}, "p2p")), R"(err:{"code":"internal","message":"고장"})");
    EXPECT_TRUE(engine->shared().empty());
    EXPECT_FALSE(fs::exists(offers_file));
    auto posted = sent();
    // The image upload comes first and the message second; the failure was tied to the message's
    // method and path, so the upload went through.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_THAT(posted[0], StartsWith(ids("POST /api/v1/channels/$G/attachments")));

    // The same file twice: two offers, each with its own id, in token order.
    auto message = json::Document::parse(ok_of("send_files", args({a, a}, {image}, "p2p")));
    ASSERT_TRUE(message);
    const auto& offered = message->root().find("p2p_files")->as_array();
    ASSERT_EQ(offered.size(), 2u);
    const std::string first = text(offered[0], "offer_id"), second = text(offered[1], "offer_id");
    EXPECT_NE(first, second);
    // The image goes as an ordinary attachment even in peer-to-peer mode; the files named by the
    // plain tokens are the ones offered.
    ASSERT_EQ(message->root().find("attachments")->as_array().size(), 1u);
    posted = sent();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_THAT(posted[1], StartsWith(ids("POST /api/v1/channels/$G/messages {\"content\":\"파일\",\"embeds\":[],\"reply_to\":null,\"attachment_ids\":[\"")));
    EXPECT_THAT(posted[1], HasSubstr(R"("p2p_files":[{"offer_id":")" + first +
                                     R"(","filename":"a.txt","content_type":"text/plain","size":4,"withdrawn":false},{"offer_id":")" + second));
    EXPECT_THAT(posted[1], ::testing::EndsWith(R"(],"thread_id":null,"also_in_channel":false,"buttons":[]})"));
    const auto shared = engine->shared();
    ASSERT_EQ(shared.size(), 2u);
    for (const auto& [id, file] : shared) {
        EXPECT_EQ(file.path, home / "a.txt");
        // Each offer remembers the channel and the flag it was sent with. A later restart compares
        // these to decide whether the file can be offered again without asking.
        ASSERT_TRUE(file.upload);
        EXPECT_EQ(file.upload->channel_id, *protocol::parse_uuid(kGeneral));
        EXPECT_FALSE(file.upload->also_in_channel);
    }
    std::ifstream in(offers_file);
    const std::string stored{std::istreambuf_iterator<char>(in), {}};
    EXPECT_THAT(stored, HasSubstr(first));
    EXPECT_THAT(stored, HasSubstr(second));
    // Sent, the tokens are gone, the images' too.
    for (const auto& t : {a, image})
        EXPECT_THAT(call("send_files", args({t}, {}, "server")), HasSubstr("선택한 파일을 찾을 수 없습니다"));

    // Through the server: the images take no part and stay registered.
    const std::string b = token("b.png"), c = token("a.txt");
    message = json::Document::parse(ok_of("send_files", args({c}, {b}, "server")));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->root().find("attachments")->as_array().size(), 1u);
    EXPECT_TRUE(message->root().find("p2p_files")->as_array().empty());
    // The image's token still resolves while the sent file's does not, so a successful send in
    // this mode uses up the plain tokens alone.
    EXPECT_TRUE(f.state.files->resolve({*protocol::parse_uuid(b)}));
    EXPECT_FALSE(f.state.files->resolve({*protocol::parse_uuid(c)}));
    // Still the two offers from before: sending through the server adds none.
    EXPECT_EQ(engine->shared().size(), 2u);
    {
        auto slot = f.state.session.try_lock();
        (**slot).reset();
    }
    fs::remove_all(home);
}

TEST_F(RestCommands, PeerToPeerSendOfAnEndedSignInSharesNothing) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("qz-send-" + protocol::to_string(protocol::uuid_v4()));
    fs::create_directories(home);
    f.settings.config_dir = home / "config";
    std::ofstream(home / "a.txt") << "aaaa";
    // 32 MiB, which makes the image upload the long step of this send.
    std::ofstream(home / "big.png") << std::string(32 << 20, 'p');
    files::install(f.app); // upload progress reaches the page
    const auto a = f.state.files->register_files({home / "a.txt"}).at(0).token;
    const auto image = f.state.files->register_files({home / "big.png"}).at(0).token;
    sign_in();
    const std::string args = R"({"channelId":"$G","tokens":[")" + protocol::to_string(a) + R"("],"imageTokens":[")" +
                             protocol::to_string(image) + R"("],"mode":"p2p","content":""})";
    // The image's first progress line holds the upload's thread until another sign-in has
    // taken the session's place, so the session always ends while the image uploads.
    struct Gate {
        // The upload's thread fulfils reached and then waits on opened; the test's thread does the
        // reverse. A promise can be set just once, so passed guards the first and the once flag
        // guards the second.
        std::promise<void> reached;
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        std::atomic<bool> passed{false};
        std::once_flag opening;
        void let_go() { std::call_once(opening, [this] { open.set_value(); }); }
    };
    auto gate = std::make_shared<Gate>();
    // exchange returns the old value, so the first progress line alone stops here and later ones
    // pass straight through. The hook keeps its own share of the gate and does not depend on the
    // test's local variable.
    f.page->before_send([gate](const std::string& line) {
        if (line.find("\"kind\":\"progress\"") == std::string::npos || gate->passed.exchange(true))
            return;
        gate->reached.set_value();
        gate->opened.wait();
    });
    struct Opener {
        std::shared_ptr<Gate> gate;
        ~Opener() { gate->let_go(); } // also when an assertion ends the test early
    } opener{gate};
    // The call blocks until the command answers, so it needs its own thread. No other call() runs
    // until it is done, because the id counter is not locked.
    auto answer = std::async(std::launch::async, [&] { return call("send_files", args); });
    // From here the upload is known to be under way and held, so ending the session falls in the
    // middle of the send and not before or after it.
    ASSERT_EQ(gate->reached.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);;) {
        // The slot may be held for a moment by another thread, so this retries for up to ten
        // seconds. Emptying the slot is what ends the session.
        auto slot = f.state.session.try_lock();
        if (slot) {
            (**slot).reset();
            break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::yield();
    }
    // The upload goes on with no session in the slot; the next one is put in while the command may
    // still be running.
    gate->let_go();
    sign_in();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto got = answer.get();
    // The new session has the same user id, yet the send is refused: it belongs to the sign-in it
    // started under, not to whoever is signed in at the end.
    EXPECT_EQ(got, R"(err:{"code":"unauthorized","message":"로그인이 필요합니다"})");
    {
        auto slot = f.state.session.try_lock();
        ASSERT_TRUE(slot && **slot);
        // Had the command looked the session up again after the upload, its offer would be in this
        // new engine.
        EXPECT_TRUE((**slot)->p2p().shared().empty());
        (**slot).reset();
    }
    EXPECT_FALSE(fs::exists(*files::offers_file(f.app, *protocol::parse_uuid(kAdmin))));
    // The failed send did not use up the token, so the user can send the same selection again.
    EXPECT_TRUE(f.state.files->resolve({a}));
    fs::remove_all(home);
}

} // namespace
} // namespace qz::desktop::commands
