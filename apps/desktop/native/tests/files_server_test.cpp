// Uploads, downloads, previews and the file commands against the dev server, through the
// command router as the page calls them.
#include "files/files.hpp"
#include "files/install.hpp"
#include "files/transfers.hpp"
#include "session/session.hpp"
#include "support/app_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/devserver_suite.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::desktop {
namespace {

namespace fs = std::filesystem;
namespace json = protocol::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;


// Id of the channel the uploads go to, kept as text because command arguments carry it that way;
// direct client calls parse it first.
constexpr std::string_view kGeneral = "c3d1a7f0-2e58-4b9a-8d20-000000000001";

using testing::TempDir;
using testing::write_file;
// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test an app and an API client that is already signed in, while the app itself has no
// session until sign_in() runs. Tests can therefore prepare data on the server and check the
// signed-out answers first.
class FilesServer : public client::test::DevServerSuite {
protected:
    void SetUp() override {
        DevServerSuite::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be asked about here before server_ is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        f_ = std::make_unique<testing::AppFixture>();
        f_->settings.downloads_dir = downloads_.path / "Downloads";
        f_->settings.cache_dir = downloads_.path / "cache";
        files::install(f_->app);
        auto c = client::ApiClient::create(f_->runtime.executor(), server_->base_url(),
                                           server_->sign_in("jiwoo", "kelvo-demo"));
        ASSERT_TRUE(c);
        api_ = *c;
        // Empties the request log after signing in, so the first recorded request is the test's
        // own.
        server_->control_post("/requests/clear", "{}");
    }
    void TearDown() override {
        // Lets go of a download that a test told the server to hold. The check covers a set-up
        // that ended before there was a server.
        if (server_)
            server_->control_post("/downloads/release", "{}");
    }

    // Signs the fixture in: the session holds the API client.
    void sign_in() {
        auto me = run(api_->send<protocol::Me>(api_->req("GET", "/users/@me")));
        ASSERT_TRUE(me);
        auto session = Session::start(f_->app, *api_, me->user.id);
        // The slot sits behind an asynchronous lock, so it is filled from a coroutine. The session
        // is a parameter, not a capture, and so lives in the coroutine's own frame.
        run([](AppState& s, Session session) -> boost::asio::awaitable<void> {
            auto slot = co_await s.session.lock();
            *slot = std::move(session);
        }(f_->state, std::move(session)));
    }

    // Blocks the test thread until the coroutine has ended on the runtime, and rethrows its
    // exception here. The wait also keeps the promise alive for the handler that refers to it. On
    // an exception the handler gets a default-made value, so T must be default constructible.
    template <class T> T run(boost::asio::awaitable<T> a) {
        std::promise<T> p;
        boost::asio::co_spawn(f_->runtime.executor(), std::move(a), [&](std::exception_ptr e, T v) {
            if (e)
                p.set_exception(e);
            else
                p.set_value(std::move(v));
        });
        return p.get_future().get();
    }
    // Only reports that the coroutine ended; an exception is not passed on, so its effect has to
    // be checked afterwards.
    void run(boost::asio::awaitable<void> a) {
        std::promise<void> p;
        boost::asio::co_spawn(f_->runtime.executor(), std::move(a), [&](std::exception_ptr) { p.set_value(); });
        p.get_future().get();
    }

    // The transfer events the page got so far, as "kind" (and "error" for failures).
    std::vector<std::string> kinds() {
        std::vector<std::string> out;
        for (const auto& l : f_->page->lines()) {
            // The page also receives call answers and other events; the prefix passes over them.
            if (!l.starts_with("{\"event\":\"transfer://event\""))
                continue;
            auto v = json::Document::parse(l).value();
            const auto& p = *v.find("payload");
            std::string k(p.find("kind")->as_string());
            if (const auto* e = p.find("error"))
                k += " " + std::string(e->as_string());
            out.push_back(k);
        }
        return out;
    }
    // Waits until `n` terminal events arrived.
    void wait_terminal(std::size_t n) {
        // Counts over all lines since the fixture was made, so `n` is cumulative: after a second
        // download in the same test, wait for 2, not 1. "started" and "progress" do not count.
        const bool ended = f_->page->wait_until(
            [n](const std::vector<std::string>& lines) {
                std::size_t done = 0;
                for (const auto& l : lines)
                    done += l.starts_with("{\"event\":\"transfer://event\"") &&
                            (l.find("\"kind\":\"completed\"") != std::string::npos ||
                             l.find("\"kind\":\"failed\"") != std::string::npos ||
                             l.find("\"kind\":\"cancelled\"") != std::string::npos);
                return done >= n;
            },
            std::chrono::seconds(5));
        // FAIL returns from this helper only; the test goes on to its own checks.
        if (!ended)
            FAIL() << "transfers did not end";
    }

    // Goes straight to the API client and not through the app, so the page sees no transfer events
    // from it and wait_terminal counts only what the test starts itself.
    protocol::Attachment upload(std::string name, std::string data, std::string type = "text/plain") {
        TempDir d;
        write_file(d.path / name, data);
        auto att = run(api_->upload_file(*protocol::parse_uuid(kGeneral), d.path / name, name, type, {}));
        EXPECT_TRUE(att);
        return *att;
    }
    fs::path downloads() const { return downloads_.path / "Downloads"; }
    std::vector<std::string> listing() {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code, a missing folder gives an empty list instead of an exception.
        // Directory order is unspecified, hence the sort below.
        for (const auto& e : fs::directory_iterator(downloads(), ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string call(const std::string& invoke, const std::string& args) {
        // Each call takes a fresh id, because the answer is matched by it; id_ afterwards holds
        // the id of the latest call.
        return f_->call(++id_, invoke, args);
    }

    // Declared first and so destroyed last: the app works in these folders. The API client comes
    // after f_ because it uses the executor of the runtime inside it.
    TempDir downloads_;
    std::unique_ptr<testing::AppFixture> f_;
    std::optional<client::ApiClient> api_;
    std::uint64_t id_ = 0;
};

// ---- Uploads ----

TEST_F(FilesServer, UploadsRunInOrderAndStopAtTheFirstFailure) {
    TempDir d;
    write_file(d.path / "one.txt", "first");
    write_file(d.path / "two.txt", "second");
    write_file(d.path / "three.txt", "third");
    // Tokens come back in the order of the paths. The file is removed only after registration, so
    // the failure happens during the upload itself.
    auto picked = f_->state.files->register_files({d.path / "one.txt", d.path / "two.txt", d.path / "three.txt"});
    fs::remove(d.path / "two.txt"); // unreadable now, also for root
    auto resolved = f_->state.files->resolve({picked[0].token, picked[1].token, picked[2].token});
    auto got = run(files::upload_all(f_->app, *api_, *protocol::parse_uuid(kGeneral), *resolved));
    ASSERT_FALSE(got);
    // The returned error names the file, while the event for the same failure below carries the
    // bare text.
    EXPECT_THAT(got.error(), StartsWith("two.txt: 파일 오류: "));
    const auto k = kinds();
    // Three events for one.txt, two for two.txt and none for three.txt, which was never started.
    ASSERT_EQ(k.size(), 5u);
    EXPECT_EQ(k[0], "started");
    EXPECT_EQ(k[1], "progress");
    EXPECT_EQ(k[2], "completed");
    EXPECT_EQ(k[3], "started");
    EXPECT_THAT(k[4], StartsWith("failed 파일 오류: "));

    // The recorded request: the name in the query, the file's type, the body as it is.
    const auto all = server_->control_get("/requests");
    const auto& first = all.as_array().front();
    EXPECT_THAT(std::string(first.find("target")->as_string()), HasSubstr("/attachments?filename=one.txt"));
    EXPECT_EQ(first.find("mode")->as_string(), "stream");
    EXPECT_EQ(first.find("sealed")->as_bool(), false);
}

TEST_F(FilesServer, UploadPickedAnswersTheAttachmentAndChecksTheTokenBeforeTheSession) {
    // A well-formed token that was never registered. Nobody is signed in either, so the file error
    // shows that the token is looked at before the session.
    const std::string bad = "{\"channelId\":\"" + std::string(kGeneral) + "\",\"token\":\"" +
                            protocol::to_string(protocol::uuid_v4()) + "\"}";
    EXPECT_THAT(call("upload_picked", bad),
                HasSubstr("\"err\":{\"code\":\"file\",\"message\":\"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요.\"}"));
    TempDir d;
    write_file(d.path / "a.txt", "");
    const auto token = f_->state.files->register_files({d.path / "a.txt"})[0].token;
    const std::string args = "{\"channelId\":\"" + std::string(kGeneral) + "\",\"token\":\"" + protocol::to_string(token) + "\"}";
    // The same arguments succeed after signing in, so a refusal for lack of a session does not use
    // up the token.
    EXPECT_THAT(call("upload_picked", args), HasSubstr("\"code\":\"unauthorized\""));
    sign_in();
    EXPECT_THAT(call("upload_picked", args), HasSubstr(",\"ok\":\""));
    // An empty file: no progress, then completed.
    const auto k = kinds();
    // "started" and "completed" only; the two refused calls above sent no events.
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[1], "completed");
}

TEST_F(FilesServer, AnAbortedUploadEndsCancelled) {
    TempDir d;
    // 8 << 20 is 8,388,608 bytes, enough for progress to be reported before the body is finished.
    write_file(d.path / "big.bin", std::string(8 << 20, 'b'));
    auto picked = f_->state.files->register_files({d.path / "big.bin"});
    auto resolved = *f_->state.files->resolve({picked[0].token});
    // The abort is asked for from the first progress line, while the body is still being sent:
    // the task's end always finds it, however fast the machine.
    std::atomic<bool> asked{false};
    f_->page->before_send([this, &asked](const std::string& line) {
        // The exchange lets only the first progress line ask for the abort; later ones see true
        // and return.
        if (line.find("\"kind\":\"progress\"") == std::string::npos || asked.exchange(true))
            return;
        const auto id = protocol::parse_uuid(
            json::Document::parse(line).value().find("payload")->find("id")->as_string());
        EXPECT_TRUE(id && f_->state.files->abort(*id));
    });
    auto got = run(files::upload_all(f_->app, *api_, *protocol::parse_uuid(kGeneral), resolved));
    // The hook refers to the local `asked`, so it is taken off before the test ends.
    f_->page->before_send({});
    ASSERT_TRUE(asked);
    ASSERT_FALSE(got);
    // A cancellation is reported as this constant alone, without the file name that failures get
    // in front.
    EXPECT_EQ(got.error(), files::kUploadCancelled);
    EXPECT_EQ(kinds().back(), "cancelled");
}

// ---- Downloads ----

std::string download_args(const protocol::Attachment& a) {
    return "{\"attachment\":" + json::to_json(a) + "}";
}

TEST_F(FilesServer, DownloadsChooseFreeNamesAndOpenAfterSignOut) {
    sign_in();
    const auto att = upload("report.pdf", "%PDF-1.4 data");
    const auto first = call("download_attachment", download_args(att));
    const auto second = call("download_attachment", download_args(att)); // back to back
    wait_terminal(2);
    // The second call arrives before the first download is known to have ended, and still gets a
    // name of its own. The number goes before the extension, and a space sorts before a dot, so
    // "report (1).pdf" comes first.
    EXPECT_EQ(listing(), (std::vector<std::string>{"report (1).pdf", "report.pdf"}));
    EXPECT_EQ(read_file(downloads() / "report (1).pdf"), "%PDF-1.4 data");

    const std::string transfer = json::Document::parse(first).value().find("ok")->as_string();
    const std::string open = "{\"transferId\":\"" + transfer + "\"}";
    EXPECT_THAT(call("open_download", open), HasSubstr("\"ok\":null"));
    EXPECT_THAT(call("reveal_download", open), HasSubstr("\"ok\":null"));
    // The path of a finished download outlives this call, so opening still works afterwards.
    f_->state.files->clear(); // what sign-out does
    EXPECT_THAT(call("open_download", open), HasSubstr("\"ok\":null"));
    // Both files go, so the test need not know which of the two names the first transfer received.
    fs::remove(downloads() / "report.pdf");
    fs::remove(downloads() / "report (1).pdf");
    EXPECT_THAT(call("open_download", open), HasSubstr("\"code\":\"file_missing\""));
    EXPECT_THAT(f_->platform_lines(), HasSubstr("open_path"));
}

TEST_F(FilesServer, HostileNamesLandInsideTheDownloadsFolder) {
    sign_in();
    // The last name is split into two literals because `\x01b` would be read as one longer hex
    // escape.
    const std::string names[] = {"../../notes.txt", "con.txt", " . . ", "a\x01" "b.txt"};
    for (const auto& n : names)
        call("download_attachment", download_args(upload(n, "x")));
    wait_terminal(4);
    // Sorted results: the device name con gets an underscore, the control character becomes one, a
    // name of only dots and spaces turns into "file", and the folder parts of the first name are
    // dropped.
    EXPECT_EQ(listing(), (std::vector<std::string>{"_con.txt", "a_b.txt", "file", "notes.txt"}));
}

TEST_F(FilesServer, CutRefusedAndCancelledDownloadsLeaveNothingBehind) {
    sign_in();
    const auto att = upload("cut.bin", std::string(1000, 'c'));
    server_->control_post("/downloads/shape", "{\"stop_after\":600}");
    call("download_attachment", download_args(att));
    wait_terminal(1);
    // The connection closes after 600 of 1000 bytes: the cut, not the transport's own text.
    EXPECT_EQ(kinds().back(), "failed 다운로드가 중간에 끊겼습니다");
    EXPECT_TRUE(listing().empty());

    // The refusal is set for this attachment's path, and the message in its body is what the
    // failure event must show.
    server_->control_post("/fail", "{\"status\":403,\"body\":{\"code\":\"forbidden\",\"message\":\"볼 수 없습니다\"},\"path\":\"/api/v1/attachments/" +
                                       protocol::to_string(att.id) + "\"}");
    call("download_attachment", download_args(att));
    wait_terminal(2);
    EXPECT_EQ(kinds().back(), "failed 볼 수 없습니다");

    // The server sends 100 bytes and then keeps the connection open, so the transfer cannot finish
    // before the abort below.
    server_->control_post("/downloads/shape", "{\"stop_after\":100,\"hold\":true}");
    const auto answer = call("download_attachment", download_args(att));
    const auto id = *protocol::parse_uuid(json::Document::parse(answer).value().find("ok")->as_string());
    EXPECT_TRUE(fs::exists(downloads() / "cut.bin.part")); // reserved before the answer
    EXPECT_TRUE(f_->state.files->abort(id));
    wait_terminal(3);
    EXPECT_EQ(kinds().back(), "cancelled");
    // The reserved ".part" file is gone too, not just the final name.
    EXPECT_TRUE(listing().empty());
    // A cancelled transfer leaves no path behind that open_download could use.
    EXPECT_FALSE(f_->state.files->downloaded_path(id));
}

TEST_F(FilesServer, ADownloadWithoutLengthTakesWhatArrives) {
    sign_in();
    const auto att = upload("free.txt", "no length here");
    // Without a length there is no count to compare with, so the end of the body means complete;
    // 600 of a known 1000 bytes was a failure.
    server_->control_post("/downloads/shape", "{\"no_length\":true}");
    call("download_attachment", download_args(att));
    wait_terminal(1);
    EXPECT_EQ(kinds().back(), "completed");
    EXPECT_EQ(read_file(downloads() / "free.txt"), "no length here");
}

TEST_F(FilesServer, ExecutablesAreRevealedButNotOpened) {
    sign_in();
    // Uploaded as text/plain, the helper's default, so the refusal cannot come from the declared
    // type.
    const auto att = upload("tool.desktop", "[Desktop Entry]\nExec=sh\n");
    const auto answer = call("download_attachment", download_args(att));
    wait_terminal(1);
    const std::string open = "{\"transferId\":\"" + std::string(json::Document::parse(answer).value().find("ok")->as_string()) + "\"}";
    EXPECT_THAT(call("open_download", open),
                HasSubstr("{\"code\":\"file\",\"message\":\"파일을 열 수 없습니다: 실행 파일은 열지 않습니다\"}"));
    // Revealing shows the file in its folder without running it, so it stays allowed.
    EXPECT_THAT(call("reveal_download", open), HasSubstr("\"ok\":null"));
}

// ---- Previews ----

TEST_F(FilesServer, PreviewsAreCheckedCachedAndServedWithTheirHeaders) {
    // Capitals and a parameter in the type: it must still count as an image and be served as plain
    // "image/png".
    const auto png = upload("a.png", "\x89PNG fake", "IMAGE/PNG; x=1");
    const auto pdf = upload("a.pdf", "%PDF", "application/pdf");
    // Calls the registered scheme handler directly. The response comes through a callback,
    // possibly on another thread, so a promise waits for it.
    const auto answer = [&](const protocol::Uuid& id) {
        std::promise<platform::SchemeResponse> p;
        f_->schemes.handlers().at("qzfile")({"GET", "/" + protocol::to_string(id), {}},
                                           [&](platform::SchemeResponse r) { p.set_value(std::move(r)); });
        return p.get_future().get();
    };
    EXPECT_EQ(answer(png.id).status, 401);
    sign_in();
    // Cleared again so that the counts at the end cover only the previews asked for below.
    server_->control_post("/requests/clear", "{}");
    const auto hit = answer(png.id);
    ASSERT_EQ(hit.status, 200);
    ASSERT_FALSE(hit.headers.empty());
    EXPECT_EQ(hit.headers.front(), (std::pair<std::string, std::string>{"Content-Type", "image/png"}));
    // Same body without a second request to the server: png_requests ends at 1.
    EXPECT_EQ(answer(png.id).body, hit.body);
    EXPECT_EQ(answer(pdf.id).status, 415);
    EXPECT_EQ(answer(pdf.id).status, 415); // nothing cached: fetched again
    EXPECT_EQ(answer(protocol::uuid_v4()).status, 404);
    std::size_t png_requests = 0, pdf_requests = 0;
    const auto recorded = server_->control_get("/requests");
    for (const auto& r : recorded.as_array()) {
        const std::string target(r.find("target")->as_string());
        // The comparison adds 0 or 1. Matching the end of the target picks out requests for this
        // very attachment.
        png_requests += target.ends_with(protocol::to_string(png.id));
        pdf_requests += target.ends_with(protocol::to_string(pdf.id));
    }
    EXPECT_EQ(png_requests, 1u);
    EXPECT_EQ(pdf_requests, 2u);
}

TEST_F(FilesServer, PreviewDocumentAndPastes) {
    // Pasting needs a session from its first step, and its errors are bare strings, unlike the
    // coded objects of upload_picked.
    EXPECT_THAT(call("begin_paste", "{\"name\":\"a.txt\",\"size\":3,\"contentType\":\"text/plain\"}"),
                HasSubstr("\"err\":\"로그인이 필요합니다.\""));
    sign_in();
    const auto doc = upload("doc.txt", "document");
    const auto document = call("preview_document", "{\"attachmentId\":\"" + protocol::to_string(doc.id) + "\"}");
    // The content travels as base64 under "bytes" in place of "ok"; ZG9jdW1lbnQ= is "document".
    EXPECT_EQ(document, "{\"id\":" + std::to_string(id_) + ",\"bytes\":\"ZG9jdW1lbnQ=\"}");
    // Size 3 is announced and later filled by three chunks of one byte each.
    const auto begun = call("begin_paste", "{\"name\":\"a.txt\",\"size\":3,\"contentType\":\"text/plain\"}");
    const std::string token(json::Document::parse(begun).value().find("ok")->as_string());
    EXPECT_TRUE(fs::exists(downloads_.path / "cache" / "clipboard"));
    // Builds the whole line by hand, since call() has no place for bytes or headers: the chunk
    // travels as base64, its token and offset as headers.
    const auto chunk = [&](std::string offset, std::string_view token_text, std::string b64) {
        const std::string line = "{\"id\":" + std::to_string(++id_) + ",\"invoke\":\"append_paste\",\"bytes\":\"" + b64 +
                                 "\",\"headers\":{\"x-token\":\"" + std::string(token_text) + "\",\"x-offset\":\"" + offset + "\"}}";
        f_->router.take_text(line, f_->caller);
        return f_->page->answer(id_);
    };
    const std::string refused = "\"err\":\"붙여넣은 파일을 읽을 수 없습니다. 다시 붙여넣어 주세요.\"";
    // A sign, a hex prefix, a leading space, no digits, and 2^64, one more than an unsigned 64-bit
    // number holds. None of them spoils the paste, as the chunks below still go in.
    for (const char* bad : {"-0", "0x10", " 1", "", "18446744073709551616"})
        EXPECT_THAT(chunk(bad, token, "YQ=="), HasSubstr(refused)) << bad;
    EXPECT_THAT(chunk("0", "not-a-uuid", "YQ=="), HasSubstr(refused));
    // A leading plus is accepted and means 0. Each offset equals the bytes already written, 0, 1
    // and 2, and the chunks decode to a, b and c.
    EXPECT_THAT(chunk("+0", token, "YQ=="), HasSubstr("\"ok\":null"));
    EXPECT_THAT(chunk("1", token, "Yg=="), HasSubstr("\"ok\":null"));
    EXPECT_THAT(chunk("2", token, "Yw=="), HasSubstr("\"ok\":null"));
    const auto resolved = f_->state.files->resolve({*protocol::parse_uuid(token)});
    ASSERT_TRUE(resolved);
    EXPECT_EQ(read_file(resolved->front().first), "abc");
    // Forgetting a pasted file's token deletes the file as well; the path was resolved beforehand
    // because the token is given up here.
    EXPECT_THAT(call("forget_files", "{\"tokens\":[\"" + token + "\"]}"), HasSubstr("\"ok\":null"));
    EXPECT_FALSE(fs::exists(resolved->front().first));
}

} // namespace
} // namespace qz::desktop
