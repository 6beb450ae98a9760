/*
 * Exercises the HTTPS client against a local TLS server, from plain round trips to limits,
 * streaming, cancellation and proxies. A test hands `serve` a route, gets a client that trusts the
 * fixture's certificate, waits for `send`, and then checks the outcome as well as the request the
 * server recorded. `serve` must come before `get`, because the URL is taken from the running
 * server. The connection count on the server side shows whether pooled connections were reused.
 * The last test needs no server and checks only how errors are worded.
 */
#include "qz/client/http.hpp"

#include "support/await.hpp"
#include "support/https_server.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace asio = boost::asio;
using namespace std::chrono_literals;
using namespace qz::client;
using namespace qz::client::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using Outcome = qz::Result<Response, ClientError>;

std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Routes echo this line back. An empty body leaves a trailing space, which the expected strings
// include.
std::string describe(const Recorded& r) { return r.method + " " + r.target + " " + r.body; }

// Holds one certificate and one runtime per test. The server is the last member, so it is shut
// down first, while the runtime still exists.
class HttpTest : public ::testing::Test {
protected:
    Issued cert = self_signed();
    Runtime rt{4};

    // A server with this route and a client trusting its certificate.
    void serve(HttpsServer::Route route) { server = std::make_unique<HttpsServer>(cert, std::move(route)); }

    std::shared_ptr<HttpClient> client(HttpSettings s = {}) {
        // Certificate trust and the proxy switch are overwritten whatever the caller passed;
        // limits and other settings are kept. A test that wants other values for these two must
        // create its client itself.
        s.tls = TlsConfig::from_der(cert.cert_der);
        s.no_proxy = true;
        auto c = HttpClient::create(rt.executor(), std::move(s));
        EXPECT_TRUE(c.has_value());
        return *c;
    }

    // Blocks the test thread until the request has finished on the runtime's threads, so
    // afterwards the test can read what callbacks collected.
    Outcome send(const std::shared_ptr<HttpClient>& c, Request r) { return await(rt, c->send(std::move(r))); }

    Request get(std::string_view path = "/") {
        Request r;
        r.url = server->url(path);
        return r;
    }

    std::unique_ptr<HttpsServer> server;
};

ClientError::Network network_of(const Outcome& o) {
    EXPECT_FALSE(o.has_value());
    // An error of another kind gives an empty Network and no failure of its own; the caller's
    // check of the text or the timeout flag then fails.
    if (o.has_value() || !o.error().is<ClientError::Network>()) return {};
    return *o.error().as<ClientError::Network>();
}

TEST_F(HttpTest, RoundTripsMethodsBodiesAndHeaders) {
    serve([](const Recorded& r) {
        return Reply::text(describe(r), 201).with("X-Answer", "42");
    });
    auto c = client();
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::string expect;
    };
    // GET and DELETE have no body, PUT has an empty one. The difference shows in the headers: an
    // empty body is announced with content-length 0, an absent one with no such header.
    for (const Case& k : std::vector<Case>{{"GET", std::nullopt, "GET /p?q=1 "},
                                           {"POST", "{\"a\":1}", "POST /p?q=1 {\"a\":1}"},
                                           {"PUT", "", "PUT /p?q=1 "},
                                           {"PATCH", "xyz", "PATCH /p?q=1 xyz"},
                                           {"DELETE", std::nullopt, "DELETE /p?q=1 "}}) {
        SCOPED_TRACE(k.method);
        Request r = get("/p?q=1");
        r.method = k.method;
        // The wrong content-length is deliberate: the recorded request must carry the real size,
        // or no length at all without a body, but never 999.
        r.headers = {{"X-Custom", "value 1"}, {"content-length", "999"}};
        if (k.body) {
            r.body = bytes(*k.body);
            r.headers.push_back({"Content-Type", "application/json"});
        }
        auto out = send(c, std::move(r));
        ASSERT_TRUE(out.has_value()) << out.error().debug();
        EXPECT_EQ(out->status, 201);
        EXPECT_EQ(text(out->body), k.expect);
        EXPECT_EQ(out->header("x-answer"), "42");
        // The server sent "X-Answer", so names are handed over in lower case.
        EXPECT_EQ(out->headers.front().name, "x-answer");

        const Recorded rec = server->requests().back();
        EXPECT_EQ(rec.header("user-agent"), "qz-client/1.7.0");
        EXPECT_EQ(rec.header("x-custom"), "value 1");
        // An Expect header would ask the server for an interim answer before the body is sent,
        // which can delay an upload.
        EXPECT_EQ(rec.header("expect"), std::nullopt);
        EXPECT_EQ(rec.header("content-length"), k.body ? std::optional(std::to_string(k.body->size()))
                                                       : std::nullopt);
        EXPECT_EQ(rec.header("content-type"), k.body ? std::optional<std::string>("application/json")
                                                     : std::nullopt);
    }
    // Keep-alive: every request went over the one pooled connection.
    EXPECT_EQ(server->connections(), 1u);
}

TEST_F(HttpTest, AlternatingUploadsAndDownloadsShareOnePooledConnection) {
    // Between requests curl stops watching the idle pooled socket and later watches the same
    // descriptor again; the engine must let go of it in between.
    serve([](const Recorded& r) {
        if (r.method == "GET") return Reply::pattern(8 << 20);
        return Reply::text(std::to_string(r.body_size));
    });
    auto c = client();
    const std::vector<std::uint8_t> payload(1 << 20, 7);
    // Even rounds upload 1 MiB and odd ones download 8 MiB, so the socket switches between mostly
    // writing and mostly reading on every request.
    for (int i = 0; i < 24; ++i) {
        Request r = get("/" + std::to_string(i));
        if (i % 2 == 0) {
            r.method = "POST";
            r.body = payload;
        }
        auto out = send(c, std::move(r));
        ASSERT_TRUE(out.has_value()) << out.error().debug();
        // An upload is answered with its size as text, "1048576", so 7 bytes come back; a download
        // returns the full 8 MiB.
        EXPECT_EQ(out->body.size(), i % 2 == 0 ? std::to_string(payload.size()).size() : std::size_t{8} << 20);
    }
    EXPECT_EQ(server->connections(), 1u);
}

TEST_F(HttpTest, TargetIsSentExactlyAsWritten) {
    serve([](const Recorded&) { return Reply::text(""); });
    auto c = client();
    // Dot segments and percent escapes must reach the server untouched, since cleaning them up
    // would change which resource is asked for.
    for (std::string target : {"/a/../b/./c", "/%7Euser/x%20y?a=%2F&b=&c", "/api/v1/channels?limit=50#frag"}) {
        ASSERT_TRUE(send(c, get(target)).has_value());
        // A fragment never leaves the client.
        EXPECT_EQ(server->requests().back().target, target.substr(0, target.find('#')));
    }
}

TEST_F(HttpTest, RedirectIsHandedBackUnchanged) {
    serve([](const Recorded& r) {
        if (r.target == "/old") return Reply::text("moved", 302).with("Location", "/new");
        return Reply::text("new");
    });
    auto out = send(client(), get("/old"));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->status, 302);
    EXPECT_EQ(out->header("location"), "/new");
    EXPECT_EQ(text(out->body), "moved");
    // A single recorded request shows that the client did not follow the Location itself.
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(HttpTest, RejectsHeaderValuesThatCouldEndTheLine) {
    serve([](const Recorded&) { return Reply{}; });
    Request r = get();
    // Sent as it stands, the CRLF would end the header line and turn the rest into a header of its
    // own.
    r.headers = {{"authorization", "Bearer tok\r\nX-Evil: 1"}};
    auto e = network_of(send(client(), std::move(r)));
    EXPECT_THAT(e.text, HasSubstr("invalid header value"));
    // The message must not repeat the value, because it carries a token.
    EXPECT_THAT(e.text, ::testing::Not(HasSubstr("tok")));
    EXPECT_EQ(server->requests().size(), 0u);
}

TEST_F(HttpTest, RequestClientGivesUpAfterItsTotalLimit) {
    serve([](const Recorded&) { return Reply::held(); });
    HttpSettings s;
    // Bounds the whole request, including the wait for an answer that never comes.
    s.total_timeout = 300ms;
    auto out = send(client(s), get());
    auto e = network_of(out);
    EXPECT_TRUE(e.timeout);
    EXPECT_THAT(out.error().display(), StartsWith("서버에 연결할 수 없습니다: "));
}

TEST_F(HttpTest, AnswerBodyCapHoldsNothingPastIt) {
    HttpSettings s;
    s.max_body = 4096;
    // The announced length is refused before the body; an unannounced one as it passes the cap.
    for (bool announced : {true, false}) {
        // Replaces the server on each round. The body is one byte over the cap, so the smallest
        // excess already has to fail, whether its length is announced or its end is marked only by
        // closing the connection.
        serve([announced](const Recorded&) {
            Reply r = Reply::pattern(4097);
            r.close_delimited = !announced;
            return r;
        });
        auto out = send(client(s), get());
        ASSERT_FALSE(out) << announced;
        EXPECT_THAT(out.error().display(), StartsWith("서버에 연결할 수 없습니다: ")) << announced;
    }
    serve([](const Recorded&) { return Reply::pattern(4096); });
    auto fits = send(client(s), get());
    ASSERT_TRUE(fits) << fits.error().display();
    // A body of exactly the cap still passes, so the limit is inclusive.
    EXPECT_EQ(fits->body.size(), 4096u);
}

TEST_F(HttpTest, ConnectLimitCoversTheTlsHandshake) {
    // A listener that completes TCP connections but never speaks TLS.
    asio::io_context io;
    // Port 0 lets the system pick a free one. The kernel completes connections for a listening
    // socket by itself, so neither an accept call nor a running io_context is needed.
    asio::ip::tcp::acceptor silent(io, {asio::ip::make_address("127.0.0.1"), 0});
    HttpSettings s;
    s.connect_timeout = 300ms;
    Request r;
    r.url = "https://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/";
    // The TCP connection succeeds, so only a limit that goes on through the TLS handshake can end
    // this request.
    auto e = network_of(await(rt, client(s)->send(std::move(r))));
    EXPECT_TRUE(e.timeout);
}

TEST_F(HttpTest, ConcurrentRequestsOnOneClient) {
    serve([](const Recorded& r) { return Reply::text(r.target); });
    auto c = client();
    std::vector<std::future<Outcome>> pending;
    for (int i = 0; i < 16; ++i) {
        // co_spawn starts each request at once and returns a future, so all sixteen are under way
        // before the first is waited for.
        pending.push_back(asio::co_spawn(rt.executor(), c->send(get("/" + std::to_string(i))), asio::use_future));
    }
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(pending[i].wait_for(20s), std::future_status::ready);
        auto out = pending[i].get();
        ASSERT_TRUE(out.has_value()) << out.error().debug();
        // Each answer echoes its own path, so two mixed-up responses would show.
        EXPECT_EQ(text(out->body), "/" + std::to_string(i));
    }
}

TEST_F(HttpTest, RuntimeShutdownDropsPendingRequests) {
    serve([](const Recorded&) { return Reply::held(); });
    // A separate runtime, because it is destroyed in the middle of the test while the fixture's
    // must live on.
    auto own = std::make_unique<Runtime>(2);
    HttpSettings s;
    s.tls = TlsConfig::from_der(cert.cert_der);
    s.no_proxy = true;
    auto c = *HttpClient::create(own->executor(), s);
    asio::co_spawn(own->executor(), c->send(get()), asio::detached);
    // Waits until the request has reached the server, so it is really pending when the runtime
    // goes away.
    ASSERT_TRUE(server->wait_for(1));
    // The holder lets go first, as every asio object goes before its context; the request
    // still pending is dropped with the runtime, and its pool with it.
    c.reset();
    own.reset();
}

TEST_F(HttpTest, TransferClientGivesUpWhenNothingMovesButNotOnSteadyData) {
    serve([](const Recorded& r) {
        if (r.target == "/stall") return Reply::pattern(1 << 20, 70'000);
        return Reply::pattern(8 << 20);
    });
    HttpSettings s;
    // Limits the time without progress, not the whole transfer, which is why a long but steady
    // download may pass it.
    s.stall_timeout = 500ms;
    auto c = client(s);
    auto e = network_of(send(c, get("/stall")));
    EXPECT_TRUE(e.timeout);
    EXPECT_THAT(e.text, HasSubstr("no data"));
    // A transfer that keeps moving is not limited in total.
    auto ok = send(c, get("/steady"));
    ASSERT_TRUE(ok.has_value()) << ok.error().debug();
    EXPECT_EQ(ok->body.size(), 8u << 20);
}

TEST_F(HttpTest, CancellingAPendingRequestAbortsIt) {
    serve([](const Recorded&) { return Reply::held(); });
    auto c = client();
    asio::cancellation_signal cancel;
    auto done = asio::co_spawn(rt.executor(), c->send(get()),
                               asio::bind_cancellation_slot(cancel.slot(), asio::use_future));
    // Cancelling earlier could hit a request that has not been sent yet; this makes sure it is
    // waiting for its answer.
    ASSERT_TRUE(server->wait_for(1));
    asio::post(rt.executor(), [&] { cancel.emit(asio::cancellation_type::terminal); });
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    auto e = network_of(done.get());
    EXPECT_THAT(e.text, HasSubstr("cancelled"));
    // The pool still works afterwards.
    serve([](const Recorded&) { return Reply::text("ok"); });
    // The same client is used again on purpose, now against a new server: the cancelled request
    // must not have left it unusable.
    auto again = send(c, get());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(text(again->body), "ok");
}

// A file of pseudo-random bytes with a copy of them in memory, so an upload can be compared by
// hash. The file is deleted with the object, which therefore has to outlive the request reading
// it.
class TempFile {
public:
    explicit TempFile(std::uint64_t size) : path_(std::filesystem::temp_directory_path() / ("qz-up-" + std::to_string(std::random_device{}()))) {
        // Seeding with the size makes the contents the same on every run; only the file name is
        // random.
        std::mt19937_64 gen(size);
        std::ofstream out(path_, std::ios::binary);
        std::string chunk;
        // Writes pieces of at most 64 KiB. For 600,000 bytes that is nine full pieces and one of
        // 10,176; a size of 0 skips the loop and leaves an empty file.
        for (std::uint64_t left = size; left > 0;) {
            chunk.resize(static_cast<size_t>(std::min<std::uint64_t>(left, 1 << 16)));
            for (auto& ch : chunk) ch = static_cast<char>(gen());
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            data_ += chunk;
            left -= chunk.size();
        }
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }
    const std::string& data() const { return data_; }

private:
    std::filesystem::path path_;
    std::string data_;
};

TEST_F(HttpTest, StreamsAFileUploadInBoundedChunksWithExactTotals) {
    serve([](const Recorded& r) { return Reply::text(std::to_string(r.body_size)); });
    auto c = client();
    // An empty file, a small one, and one of 5,255,225 bytes that does not end on a round
    // boundary.
    for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{600'000}, std::uint64_t{5 * (1 << 20) + 12'345}}) {
        SCOPED_TRACE(size);
        TempFile file(size);
        auto body = file_body(file.path());
        ASSERT_TRUE(body.has_value());
        std::vector<std::uint64_t> totals;
        Request r = get("/upload");
        r.method = "POST";
        r.headers = {{"content-type", "application/octet-stream"}};
        r.body = std::move(*body);
        r.on_upload = [&](std::uint64_t t) { totals.push_back(t); };
        auto out = send(c, std::move(r));
        ASSERT_TRUE(out.has_value()) << out.error().debug();
        EXPECT_EQ(text(out->body), std::to_string(size));
        const Recorded rec = server->requests().back();
        EXPECT_EQ(rec.header("content-length"), std::to_string(size));
        EXPECT_EQ(rec.sha256, sha256(file.data()));
        // The reported totals must rise strictly, by at most one upload chunk at a time, and end
        // exactly at the file size.
        std::uint64_t prev = 0;
        for (auto t : totals) {
            EXPECT_GT(t, prev);
            EXPECT_LE(t - prev, kUploadChunk);
            prev = t;
        }
        EXPECT_EQ(prev, size);
        // An empty file reports no progress at all; for it prev stays 0, so the check above holds
        // too.
        EXPECT_EQ(totals.empty(), size == 0);
    }
}

TEST_F(HttpTest, FileBodyOfAMissingFileOrAFolderIsAFileError) {
    auto missing = file_body("/nonexistent/qz-file");
    ASSERT_FALSE(missing.has_value());
    EXPECT_THAT(missing.error().display(), StartsWith("파일 오류: "));
    // On Linux a folder can be opened for reading and fails only when read, so it needs a case
    // apart from the missing file.
    auto folder = file_body(std::filesystem::temp_directory_path());
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(folder.error().is<ClientError::Io>());
}

TEST_F(HttpTest, StreamsADownloadToItsSinkWithProgress) {
    constexpr std::uint64_t kSize = 9 * (1 << 20) + 7;
    serve([](const Recorded& r) {
        if (r.target == "/missing") return Reply::text("{\"code\":\"nope\"}", 404);
        return Reply::pattern(kSize);
    });
    auto c = client();
    std::string got;
    std::vector<std::uint64_t> progress;
    auto sink_request = [&](std::string_view path) {
        Request r = get(path);
        // The sink gets the body piece by piece; an empty error code tells the client to go on.
        r.sink = BodySink{nullptr, [&](std::span<const std::uint8_t> piece) {
                              got.append(piece.begin(), piece.end());
                              return std::error_code{};
                          }};
        r.on_download = [&](std::uint64_t t) { progress.push_back(t); };
        return r;
    };
    auto out = send(c, sink_request("/file"));
    ASSERT_TRUE(out.has_value()) << out.error().debug();
    EXPECT_TRUE(out->streamed);
    // What went to the sink is not kept in memory as well.
    EXPECT_TRUE(out->body.empty());
    EXPECT_EQ(got.size(), kSize);
    EXPECT_EQ(sha256(got), pattern_sha256(kSize));
    ASSERT_FALSE(progress.empty());
    // Equal neighbours are allowed here, unlike in the upload test; only a falling total would
    // fail.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), kSize);

    // An error answer's body stays in memory for the caller to read.
    got.clear();
    auto missing = send(c, sink_request("/missing"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 404);
    EXPECT_FALSE(missing->streamed);
    EXPECT_EQ(text(missing->body), "{\"code\":\"nope\"}");
    // got was cleared before this request, so it being empty proves the sink never saw the error
    // body.
    EXPECT_TRUE(got.empty());
}

TEST_F(HttpTest, SinkFailureEndsTheDownloadAsAFileError) {
    serve([](const Recorded&) { return Reply::pattern(4 << 20); });
    Request r = get();
    r.sink = BodySink{nullptr, [](std::span<const std::uint8_t>) {
                          // Fails on the first piece, as a full disk would.
                          return std::make_error_code(std::errc::no_space_on_device);
                      }};
    auto out = send(client(), std::move(r));
    ASSERT_FALSE(out.has_value());
    ASSERT_TRUE(out.error().is<ClientError::Io>());
    // The sink's own code must come through unchanged, as a file error and not as a network one.
    EXPECT_EQ(out.error().as<ClientError::Io>()->code, std::errc::no_space_on_device);
}

TEST_F(HttpTest, EnvironmentProxyNeverAppliesToALoopbackServer) {
    serve([](const Recorded&) { return Reply::text("direct"); });
    // A port that was free a moment ago: nothing listens there.
    std::uint16_t dead = 0;
    {
        // This server exists only to obtain a port; the end of the block shuts it down and leaves
        // the port unused.
        HttpsServer probe(cert, [](const Recorded&) { return Reply{}; });
        dead = probe.port();
    }
    const std::string proxy = "http://127.0.0.1:" + std::to_string(dead);
    // Both spellings are set and both forms of the exception list removed, so the outcome does not
    // depend on the environment the tests were started in.
    setenv("HTTPS_PROXY", proxy.c_str(), 1);
    setenv("https_proxy", proxy.c_str(), 1);
    unsetenv("NO_PROXY");
    unsetenv("no_proxy");
    auto direct = send(client(), get());
    // Built without the fixture's helper, because that would set no_proxy, the one setting in
    // which the two clients differ.
    auto proxied_client = HttpClient::create(rt.executor(), [&] {
        HttpSettings s;
        s.tls = TlsConfig::from_der(cert.cert_der);
        return s;
    }());
    ASSERT_TRUE(proxied_client.has_value());
    auto proxied = send(*proxied_client, get());
    // Cleared before the first ASSERT: a failure there leaves the test at once, and the dead proxy
    // would stay set for later tests.
    unsetenv("HTTPS_PROXY");
    unsetenv("https_proxy");
    ASSERT_TRUE(direct.has_value()) << direct.error().debug();
    EXPECT_EQ(text(direct->body), "direct");
    // Without the loopback rule the dead proxy is used, and fails.
    EXPECT_FALSE(proxied.has_value());
}

TEST(ClientErrorTest, DisplayAndDebugForms) {
    struct Case {
        ClientError error;
        std::string display;
        std::string debug;
    };
    // display is the text for the user, debug the quoted form with the kind of error. The timeout
    // flag appears in neither. The Io case expects the system's own wording and error number, 21
    // for a folder on Linux.
    const std::vector<Case> cases{
        {ClientError::Api{404, "http", "Not Found"}, "Not Found",
         "Api { status: 404, code: \"http\", message: \"Not Found\" }"},
        {ClientError::Network{"Timeout was reached", true}, "서버에 연결할 수 없습니다: Timeout was reached",
         "Network(\"Timeout was reached\")"},
        {ClientError::InvalidUrl{"HTTPS 주소가 필요합니다"}, "잘못된 서버 주소: HTTPS 주소가 필요합니다",
         "InvalidUrl(\"HTTPS 주소가 필요합니다\")"},
        {ClientError::Io{std::make_error_code(std::errc::is_a_directory)}, "파일 오류: Is a directory",
         "Io(\"Is a directory\", code: 21)"},
        {ClientError::Other{"잘못된 응답: x"}, "잘못된 응답: x", "Other(\"잘못된 응답: x\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.display(), c.display);
        EXPECT_EQ(c.error.debug(), c.debug);
    }
    // Only some errors have an underlying cause: for a network error it is the bare text without
    // the prefix, for an API answer it is empty.
    EXPECT_EQ(cases[1].error.source(), "Timeout was reached");
    EXPECT_EQ(cases[0].error.source(), "");
}

} // namespace
