// A 256 MiB file through the desktop core against the dev server on loopback: "upload_picked"
// to its answer, and "download_attachment" to the transfer's "completed" event, each beside the
// curl command-line tool moving the same bytes to and from the same server. Counters: bytes per
// second, and for the core the growth of the peak resident set (files stream, never sit whole).
#include "files/install.hpp"
#include "session/session.hpp"
#include "support/app_fixture.hpp"
#include "support/bounded.hpp"
#include "support/curl_tool.hpp"
#include "support/devserver.hpp"
#include "support/promise_link.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

namespace {

using namespace qz::desktop;
using qz::bench::peak_rss_kib;
using qz::bench::run_curl;
namespace fs = std::filesystem;
namespace json = qz::protocol::json;

// Four cases share one World, which world() builds on first use: the dev server, an app fixture
// with a session in place, and the test file on disk. The core's cases send JSON lines through the
// router and take the answers from the PromiseLink, so they cover the command path as well as the
// transfer. BM_UploadPicked leaves the uploaded file's record in the World, and both download
// cases skip themselves while that record is empty, so the uploads must run first. The curl cases
// use the same file and token on the server's HTTP routes.
constexpr std::uint64_t kBody = 256ull << 20;
constexpr std::string_view kGeneral = "c3d1a7f0-2e58-4b9a-8d20-000000000001";
constexpr std::string_view kJiwoo = "5f0e3c2a-8b41-4d7e-9a10-000000000002";

// Members initialise in declaration order and depend on it: token needs server, file needs dir,
// and router needs f and link. Destruction runs backwards, so the router goes before the link and
// the fixture, and the server goes last.
struct World {
    std::unique_ptr<qz::client::test::DevServer> server = qz::client::test::DevServer::start();
    fs::path dir = fs::temp_directory_path() / ("qz-files-bench-" + std::to_string(::getpid()));
    fs::path file = dir / "big.bin";
    std::string token = server->sign_in("jiwoo", "kelvo-demo");
    testing::AppFixture f;
    std::shared_ptr<testing::PromiseLink> link = std::make_shared<testing::PromiseLink>();
    Router router{f.app, link};
    std::string attachment; // the uploaded file's record, for downloads
    std::uint64_t next_id = 0;

    World() {
        fs::create_directories(dir);
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 20);
        // The cast keeps the low byte, giving 0, 16, 32 for the first three positions. The pattern
        // repeats every 2048 bytes, since (2048 * 131) >> 3 is 33536, a multiple of 256.
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131) >> 3);
        for (std::uint64_t i = 0; i < kBody / block.size(); ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out.close();
        // 536870912 is 512 MiB, twice kBody, so the file stays under the limit.
        server->control_post("/client-config", R"({"max_upload_bytes":536870912})");
        // Both directories lie under dir, so the destructor's remove_all takes them along. They
        // are set before files::install and before the session starts.
        f.settings.downloads_dir = dir / "Downloads";
        f.settings.cache_dir = dir / "cache";
        files::install(f.app);
        auto api = *qz::client::ApiClient::create(f.runtime.executor(), server->base_url(), token);
        auto session = Session::start(f.app, api, *qz::protocol::parse_uuid(kJiwoo));
        std::promise<void> done;
        // The session slot sits behind a lock that is taken with co_await, so a coroutine on the
        // runtime does the swap while this thread waits on the promise.
        boost::asio::co_spawn(
            f.runtime.executor(),
            [](AppState& s, Session session) -> boost::asio::awaitable<void> {
                auto slot = co_await s.session.lock();
                *slot = std::move(session);
            }(f.state, std::move(session)),
            [&](std::exception_ptr) { done.set_value(); });
        auto swapped = done.get_future();
        // Without this wait a case could send its first call before the session is in place. The
        // exception ends in world(), which turns it into skipped cases.
        if (!qz::bench::ready_within(swapped))
            throw std::runtime_error("the session did not start");
    }
    ~World() { fs::remove_all(dir); }

    // Arms the link before the router gets the line, because an answer may already come during
    // take_text. Both strings are pasted in unescaped, so args must be complete JSON text.
    std::string call(const std::string& invoke, const std::string& args) {
        auto answer = link->arm();
        router.take_text("{\"id\":" + std::to_string(++next_id) + ",\"invoke\":\"" + invoke +
                             "\",\"args\":" + args + "}",
                         f.caller);
        // Empty when no answer came: the callers skip the case.
        return qz::bench::get_within(answer, std::chrono::minutes(5)).value_or(std::string());
    }
    // The path must begin with a slash, as none is added: "/attachments/x" becomes the base URL
    // plus "/api/v1/attachments/x".
    std::string url(std::string_view path) const {
        return server->base_url() + "/api/v1" + std::string(path);
    }
};

// Gives null when the dev server is unavailable or building the World threw, so each case checks
// the pointer before use.
World* world() {
    if (!qz::client::test::DevServer::available())
        return nullptr;
    // Built once; a world that cannot start leaves every case skipped.
    static const std::unique_ptr<World> w = []() -> std::unique_ptr<World> {
        try {
            // An exception leaving the initialiser would leave the static unset, and the next case
            // would run the whole constructor again. Returning null makes the failure final.
            return std::make_unique<World>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "files_bench: %s\n", e.what());
            return nullptr;
        }
    }();
    return w.get();
}

// A negative rss_before means no memory figure; the curl cases pass -1. The difference is in KiB,
// so 2048 becomes 2.0.
void report(benchmark::State& state, long rss_before) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
    if (rss_before >= 0)
        state.counters["peak_rss_growth_MiB"] =
            static_cast<double>(peak_rss_kib() - rss_before) / 1024.0;
}

// The "ok" value of an answer line as JSON text, or empty.
std::string ok_of(const std::string& line) {
    // Text that does not parse and an answer without "ok" both give an empty result, so callers
    // need a single check.
    auto doc = json::Document::parse(line);
    if (!doc || !doc->root().find("ok"))
        return {};
    std::string out;
    // A string value keeps its quotes, which lets callers paste the result straight into other
    // JSON text.
    json::write_value(out, *doc->root().find("ok"));
    return out;
}

void BM_UploadPicked(benchmark::State& state) {
    auto* w = world();
    if (!w) {
        state.SkipWithError("no dev server (node missing, or it did not start)");
        return;
    }
    // The file is registered once, outside the timed loop, and every iteration uploads it under
    // the same token.
    const auto picked = w->f.state.files->register_files({w->file});
    const std::string args = R"({"channelId":")" + std::string(kGeneral) + R"(","token":")" +
                             qz::protocol::to_string(picked.at(0).token) + R"("})";
    // Taken after the World is built, so that setup does not count as growth. A peak never falls,
    // so only memory above all earlier use shows up.
    const long rss = peak_rss_kib();
    for (auto _ : state) {
        const auto id = ok_of(w->call("upload_picked", args));
        if (id.empty()) {
            state.SkipWithError("upload failed");
            break;
        }
        // Each iteration overwrites the record, so the downloads fetch the last upload. The id
        // goes in without added quotes because ok_of kept them.
        w->attachment =
            R"({"id":)" + id +
            R"(,"filename":"big.bin","content_type":"application/octet-stream","size":)" +
            std::to_string(kBody) + "}";
    }
    report(state, rss);
}

void BM_CurlToolUpload(benchmark::State& state) {
    auto* w = world();
    if (!w) {
        state.SkipWithError("no dev server (node missing, or it did not start)");
        return;
    }
    // The empty "Expect:" stops curl from waiting for a 100 Continue before it sends the body.
    // "-T" alone would use PUT, hence the explicit POST.
    for (auto _ : state)
        if (!run_curl(
                {"-sS", "--fail", "-k", "--noproxy", "*", "-o", "/dev/null", "-X", "POST", "-H",
                 "Expect:", "-H", "authorization: Bearer " + w->token, "-H",
                 "content-type: application/octet-stream", "-T", w->file.string(),
                 w->url("/channels/" + std::string(kGeneral) + "/attachments?filename=big.bin")}))
            state.SkipWithError("curl failed");
    report(state, -1);
}

void BM_DownloadToCompleted(benchmark::State& state) {
    auto* w = world();
    if (!w || w->attachment.empty()) {
        state.SkipWithError("no uploaded file to download");
        return;
    }
    const long rss = peak_rss_kib();
    for (auto _ : state) {
        // Cleared before the call, not after it, because the "completed" event may arrive before
        // the answer has been handled here.
        w->f.page->clear();
        const auto id =
            ok_of(w->call("download_attachment", R"({"attachment":)" + w->attachment + "}"));
        // The search text relies on "id" following "kind" directly, with no spaces between. An
        // empty id would match any completed transfer, so that case is ruled out before waiting.
        const std::string done = R"("kind":"completed","id":)" + id;
        const bool completed = !id.empty() && w->f.page->wait_until(
                                                  [&](const std::vector<std::string>& lines) {
                                                      for (const auto& l : lines)
                                                          if (l.find(done) != std::string::npos)
                                                              return true;
                                                      return false;
                                                  },
                                                  std::chrono::minutes(2));
        // Deleting the downloaded file is kept off the clock, and it happens after a failed
        // download too.
        state.PauseTiming();
        fs::remove_all(w->f.settings.downloads_dir);
        state.ResumeTiming();
        if (!completed) {
            state.SkipWithError("download did not complete");
            break;
        }
    }
    report(state, rss);
}

void BM_CurlToolDownload(benchmark::State& state) {
    auto* w = world();
    if (!w || w->attachment.empty()) {
        state.SkipWithError("no uploaded file to download");
        return;
    }
    auto doc = json::Document::parse(w->attachment);
    // as_string drops the JSON quotes, which must not end up in the URL path.
    const std::string att(doc->root().find("id")->as_string());
    for (auto _ : state)
        if (!run_curl({"-sS", "--fail", "-k", "--noproxy", "*", "-o",
                       (w->dir / "curl.bin").string(), "-H", "authorization: Bearer " + w->token,
                       w->url("/attachments/" + att)}))
            state.SkipWithError("curl failed");
    report(state, -1);
}

// The uploads are registered ahead of the downloads that need their record. Real time is used
// because the work happens on other threads or in the curl process, where this thread's CPU time
// would miss it.
BENCHMARK(BM_UploadPicked)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToolUpload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadToCompleted)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToolDownload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
