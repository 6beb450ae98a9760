/*
 * Runs ApiClient against an HTTPS server on localhost that shares its token, so both ends of the
 * sealing are checked. Each request passes through SealedServer::handle, which rebuilds the
 * context, opens the body, records the outcome and then seals the answer picked by the test's
 * reply function. A test calls serve() first and client() after it, because the client needs the
 * server's port and the HOME folder prepared for it. Reply lambdas mostly read test locals by
 * reference, so a test changes the next answer by assigning a variable between calls.
 */
#include "qz/client/api.hpp"
#include "support/await.hpp"
#include "support/https_server.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>

using namespace qz::client;
using namespace qz::client::test;
namespace fs = std::filesystem;
namespace seal = qz::protocol::transport;
using ::testing::MatchesRegex;

namespace {

constexpr std::string_view kToken = "exchange-token";

std::string text_of(const std::vector<std::uint8_t>& b) {
    return {b.begin(), b.end()};
}

std::vector<std::uint8_t> from_hex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    // Two digits make one byte, so "0aff" gives {10, 255}. An odd last digit is dropped, empty
    // input gives an empty vector, and std::stoi throws on a pair that does not start with a hex
    // digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// What the test server made of one sealed request.
struct Seen {
    std::string context;
    // An engaged but empty string means the seal opened over an empty body, which is what a GET
    // should give, so the two cases must stay distinct.
    std::optional<std::string> plaintext; // nothing when it did not open
};

// A loopback server that opens each sealed request as the messenger server would and answers
// what the test's reply function says, sealed for the status it names.
class SealedServer {
public:
    struct Answer {
        unsigned status = 200;
        std::string plaintext;
        // Lets a row lie about the status: {403, body, 400} is sent as 403 but sealed for 400.
        unsigned sealed_for = 0; // 0: the answer's own status
        bool seal = true;
        std::string content_type = std::string(transport::kSealedType);
    };
    using Reply = std::function<Answer(const Recorded&)>;

    explicit SealedServer(Reply reply)
        : server_(cert_, [this, reply = std::move(reply)](const Recorded& r) {
              return handle(r, reply);
          }) {
        // The port is known once server_ has been constructed, so the folder is made here and not
        // in the initializer list. It also keeps the folders of servers running side by side
        // apart.
        home_ = fs::temp_directory_path() / ("qz-exchange-" + std::to_string(server_.port()));
        fs::create_directories(home_ / ".qz-dev" / "tls");
        // The stream is a temporary, so the certificate is flushed and closed by the end of this
        // statement, before a client can be created.
        std::ofstream(home_ / ".qz-dev" / "tls" /
                          ("localhost-" + std::to_string(server_.port()) + ".der"),
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(cert_.cert_der.data()),
                   static_cast<std::streamsize>(cert_.cert_der.size()));
        // Changes the whole process and overwrites the earlier value, so the latest server's
        // folder is the one in force. A client has to be created after its server.
        setenv("HOME", home_.c_str(), 1);
    }
    ~SealedServer() { fs::remove_all(home_); }

    std::string base() const { return "https://localhost:" + std::to_string(server_.port()); }
    std::vector<Recorded> requests() const { return server_.requests(); }
    std::vector<Seen> seen() const {
        // The copy is made under the lock because handle() appends to the same vector while
        // requests are being served.
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    // The return type is spelled out in full because plain Reply means the std::function alias
    // inside this class.
    qz::client::test::Reply handle(const Recorded& r, const Reply& reply) {
        Seen s;
        // A missing nonce becomes an empty string, so the request is still recorded and answered
        // instead of stopping here.
        const auto nonce = r.header("x-norvale-seal").value_or("");
        s.context = seal::http_context(r.method, r.target, nonce);
        std::vector<std::uint8_t> body;
        // A request without a body carries its seal as hex in this header; otherwise the sealed
        // bytes are the body itself.
        if (auto empty = r.header("x-norvale-empty"))
            body = from_hex(*empty);
        else
            body.assign(r.body.begin(), r.body.end());
        // When opening fails, plaintext stays unset and the reply still goes out; the test finds
        // out through seen().
        if (auto plain = seal::open(seal::as_bytes(kToken), s.context, body))
            s.plaintext = std::string(plain->begin(), plain->end());
        {
            // The lock ends before reply() runs, so a reply function may call seen() without
            // deadlocking.
            std::lock_guard lock(mutex_);
            seen_.push_back(s);
        }
        Answer a = reply(r);
        qz::client::test::Reply out;
        out.status = a.status;
        // An empty type means that no content-type header is sent at all.
        if (!a.content_type.empty())
            out.with("content-type", a.content_type);
        if (a.seal) {
            // The answer is bound to both a status and the request's own context. With sealed_for
            // 0 a 403 is sealed for 403; with sealed_for 400 it is sealed for 400 while out.status
            // remains 403.
            auto sealed = seal::seal(
                seal::as_bytes(kToken),
                seal::answer_context(
                    static_cast<std::uint16_t>(a.sealed_for ? a.sealed_for : a.status), s.context),
                seal::as_bytes(a.plaintext));
            out.body.assign(sealed->begin(), sealed->end());
        } else {
            out.body = a.plaintext;
        }
        return out;
    }

    Issued cert_ = self_signed();
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    // Declared after cert_, mutex_ and seen_, which its handler or constructor uses: they exist
    // before it starts and outlive it on destruction.
    HttpsServer server_;
    fs::path home_;
};

class ExchangeTest : public ::testing::Test {
protected:
    void serve(SealedServer::Reply reply) {
        server = std::make_unique<SealedServer>(std::move(reply));
    }
    ApiClient client(std::string token = std::string(kToken)) {
        auto c = ApiClient::create(rt.executor(), server->base(), std::move(token));
        EXPECT_TRUE(c) << (c ? "" : c.error().display());
        return *c;
    }
    qz::Result<std::vector<std::uint8_t>, ClientError> call(const ApiClient& c, RequestBuilder r) {
        return await(rt, c.exchange(std::move(r)));
    }

    Runtime rt{4};
    // Declared after rt, so it is destroyed first.
    std::unique_ptr<SealedServer> server;
};

SealedServer::Answer ok(std::string plaintext) {
    // The remaining fields keep their defaults: sealed, for status 200, under the sealed type.
    return {200, std::move(plaintext)};
}

TEST_F(ExchangeTest, RequestsLeaveSealedForTheirOwnContext) {
    serve([](const Recorded&) { return ok("{}"); });
    auto c = client();
    const std::string channel = "/channels/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b/messages";
    auto get = c.req("GET", channel + "?limit=50");
    ASSERT_TRUE(call(c, std::move(get)));
    auto post = c.req("POST", channel);
    // The content-length of 5 is deliberately wrong; the checks below expect the sealed size to
    // replace it.
    post.body(qz::protocol::api::JsonBody{R"({"content":"안녕"})"}).header("content-length", "5");
    ASSERT_TRUE(call(c, std::move(post)));
    ASSERT_TRUE(call(c, c.req("GET", channel + "?limit=50")));

    auto reqs = server->requests();
    auto seen = server->seen();
    ASSERT_EQ(reqs.size(), 3u);
    // GET: the nonce, the sealed empty body in the header, no body and no sealed type.
    const auto nonce = reqs[0].header("x-norvale-seal");
    ASSERT_TRUE(nonce);
    // The form of a version 7 UUID: the third group starts with 7 and the fourth with 8, 9, a or
    // b.
    EXPECT_THAT(*nonce, MatchesRegex(
                            "[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    // 128 hex digits are 64 bytes, the size of a seal over nothing and the same 64 that the POST
    // body grows by.
    EXPECT_THAT(reqs[0].header("x-norvale-empty").value_or(""), MatchesRegex("[0-9a-f]{128}"));
    EXPECT_EQ(reqs[0].body_size, 0u);
    EXPECT_FALSE(reqs[0].header("content-type"));
    // The double slash is right: the context puts a slash after the method, and the target starts
    // with its own. The query string is part of the context too.
    EXPECT_EQ(seen[0].context, "call/" + *nonce + "/GET//api/v1" + channel + "?limit=50");
    EXPECT_EQ(seen[0].plaintext, "");
    // POST: the body sealed in place of the JSON, 64 bytes longer, under the sealed type.
    EXPECT_EQ(reqs[1].header("content-type"), std::string(transport::kSealedType));
    // The JSON is 20 bytes, since the two Korean letters take 3 each, so 84 bytes are sent.
    EXPECT_EQ(reqs[1].body_size, std::string(R"({"content":"안녕"})").size() + 64);
    EXPECT_EQ(reqs[1].header("content-length"), std::to_string(reqs[1].body_size));
    EXPECT_FALSE(reqs[1].header("x-norvale-empty"));
    EXPECT_EQ(seen[1].plaintext, R"({"content":"안녕"})");
    // The same request twice: new nonce, new seal, new context.
    EXPECT_NE(reqs[2].header("x-norvale-seal"), nonce);
    EXPECT_NE(reqs[2].header("x-norvale-empty"), reqs[0].header("x-norvale-empty"));
    EXPECT_NE(seen[2].context, seen[0].context);
    EXPECT_EQ(seen[2].plaintext, "");
}

TEST_F(ExchangeTest, AnswersOpenOnlyUnderTheirStatusAndType) {
    const std::string error_body = R"({"code":"forbidden","message":"권한이 없습니다"})";
    const std::string transport_text(texts::kTransport);
    struct Case {
        std::string name;
        SealedServer::Answer answer;
        std::string expect; // the plaintext, or the error's debug form
    };
    // Answer fields go in the order status, plaintext, sealed_for, seal, content_type. An
    // unsealed, untyped 204 is accepted as empty, while a 302 of the same shape is refused. "403
    // not an error body" opens correctly but holds no code or message, so it ends as the transport
    // text. A charset parameter or a capital letter in the type fails the answer even though its
    // seal is right.
    std::vector<Case> cases = {
        {"200", ok("[1,2]"), "[1,2]"},
        {"204 without type", {204, "", 0, false, ""}, ""},
        {"403 error body",
         {403, error_body},
         R"(Api { status: 403, code: "forbidden", message: "권한이 없습니다" })"},
        {"403 sealed for 400", {403, error_body, 400}, "Other(\"" + transport_text + "\")"},
        {"200 sealed for 201", {200, "{}", 201}, "Other(\"" + transport_text + "\")"},
        {"403 not an error body", {403, "{}"}, "Other(\"" + transport_text + "\")"},
        {"charset parameter",
         {200, "{}", 0, true, std::string(transport::kSealedType) + "; charset=utf-8"},
         "Other(\"" + transport_text + "\")"},
        {"upper case type",
         {200, "{}", 0, true, "Application/vnd.norvale.sealed-v1"},
         "Other(\"" + transport_text + "\")"},
        {"no type", {200, "{}", 0, true, ""}, "Other(\"" + transport_text + "\")"},
        {"proxy page",
         {502, "<html>bad gateway</html>", 0, false, "text/html"},
         "Other(\"" + transport_text + "\")"},
        {"not sealed", {200, "{}", 0, false}, "Other(\"" + transport_text + "\")"},
        {"redirect", {302, "", 0, false, ""}, "Other(\"" + transport_text + "\")"},
    };
    std::size_t at = 0;
    // The row is looked up when the request arrives, so one server serves the whole table. This
    // works because call() waits for the answer before the loop moves on.
    serve([&](const Recorded&) { return cases[at].answer; });
    auto c = client();
    for (at = 0; at < cases.size(); ++at) {
        auto got = call(c, c.req("GET", "/x"));
        // Success and failure are compared as one string; the debug form tells an Api error from
        // Other.
        EXPECT_EQ(got ? text_of(*got) : got.error().debug(), cases[at].expect) << cases[at].name;
    }
}

TEST_F(ExchangeTest, NothingIsSentWithoutASecretOrWithAStreamedBody) {
    serve([](const Recorded&) { return ok("{}"); });
    auto anonymous = client("");
    auto got = call(anonymous, anonymous.req("GET", "/users/@me"));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().display(), texts::kTransport);

    auto c = client();
    auto streamed = c.req("POST", "/x");
    BodySource source;
    source.size = 1;
    source.read = [](std::span<std::uint8_t>) -> qz::Result<std::size_t, std::error_code> {
        return std::size_t{0};
    };
    streamed.body(std::move(source));
    got = call(c, std::move(streamed));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().display(), texts::kTransport);
    // A refused answer would show the same transport text, so the empty request list is what
    // proves that both calls failed before sending.
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(ExchangeTest, OperationsReadTheirRecords) {
    std::string next = "{}";
    serve([&](const Recorded& r) {
        if (r.method == "DELETE" || r.target == "/api/v1/auth/logout")
            return SealedServer::Answer{204, "", 0, false, ""};
        return ok(next);
    });
    auto c = client();
    next = R"({"max_upload_bytes":0,"ice_servers":[]})";
    auto config = await(rt, c.client_config());
    ASSERT_TRUE(config) << config.error().display();
    // The record above leaves p2p_relay out, so this checks the default.
    EXPECT_EQ(config->p2p_relay, qz::protocol::api::P2pRelay::auto_);

    next = R"({"id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"})";
    auto message = await(rt, c.send<qz::protocol::Message>(c.req("GET", "/m")));
    ASSERT_FALSE(message);
    // The match stops at the opening backtick, so it does not depend on which missing field is
    // reported first.
    EXPECT_THAT(message.error().display(), ::testing::StartsWith("잘못된 응답: missing field `"));

    // A valid value followed by more text must be an error, not a successful [1,2].
    next = "[1,2] x";
    auto trailing = await(rt, c.request_json("GET", "/j", std::nullopt, std::nullopt));
    ASSERT_FALSE(trailing);
    EXPECT_THAT(trailing.error().display(), ::testing::StartsWith("잘못된 응답: "));

    const auto offer = *qz::protocol::parse_uuid("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c");
    ASSERT_TRUE(await(rt, c.withdraw_p2p_offer(offer)));
    ASSERT_TRUE(await(rt, c.logout()));
    auto reqs = server->requests();
    // Answers that could not be read count too: config, /m, /j, the DELETE and the logout, which
    // puts the last two at 3 and 4.
    ASSERT_EQ(reqs.size(), 5u);
    EXPECT_EQ(reqs[3].method, "DELETE");
    EXPECT_EQ(reqs[3].target, "/api/v1/p2p-offers/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c");
    EXPECT_EQ(reqs[3].body_size, 0u);
    EXPECT_TRUE(reqs[3].header("x-norvale-empty"));
    EXPECT_EQ(reqs[4].method, "POST");
    EXPECT_EQ(reqs[4].body_size, 0u);
    // A POST without a body is sealed over nothing, just like a GET.
    EXPECT_EQ(server->seen()[4].plaintext, "");
}

TEST_F(ExchangeTest, CloudLinkPostsTheAttachmentAndReadsTheMessage) {
    // Adjacent literals join into one string, and the channel_id is split across the first two.
    // The record is complete because a message with missing fields is refused.
    const std::string message =
        R"({"id":"0190f0f0-0000-7000-8000-000000000001","channel_id":"5f0e3c2a-8b41-4d7e-9a10-)"
        R"(000000000100","author":{"user_id":"5f0e3c2a-8b41-4d7e-9a10-000000000001","webhook_id":null,)"
        R"("name":"J","avatar_url":null,"is_bot":false},"content":"","embeds":[],"mentions":[],)"
        R"("mention_everyone":false,"reply_to":null,"attachments":[],"p2p_files":[],)"
        R"("created_at":"2026-12-31T00:00:00Z","edited_at":null,"thread_id":null,)"
        R"("also_in_channel":false,"thread":null,"reactions":[],"mention_here":false,"buttons":[]})";
    std::string next = message;
    serve([&](const Recorded&) { return ok(next); });
    auto c = client();
    const auto offer = *qz::protocol::parse_uuid("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c");
    const auto attachment = *qz::protocol::parse_uuid("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5d");
    auto linked = await(rt, c.cloud_p2p_offer(offer, attachment));
    ASSERT_TRUE(linked) << linked.error().display();
    EXPECT_EQ(qz::protocol::to_string(linked->id), "0190f0f0-0000-7000-8000-000000000001");

    // The status and seal of this answer are good; it fails because it is not a message.
    next = R"({"attachment_id":"x"})";
    auto unreadable = await(rt, c.cloud_p2p_offer(offer, attachment));
    ASSERT_FALSE(unreadable);
    EXPECT_THAT(unreadable.error().display(), ::testing::StartsWith("잘못된 응답: "));

    auto reqs = server->requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].target, "/api/v1/p2p-offers/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c/cloud");
    // The offer id travels in the path and the attachment id in the sealed body.
    EXPECT_EQ(server->seen()[0].plaintext,
              R"({"attachment_id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5d"})");
}

} // namespace
