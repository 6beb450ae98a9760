// Download and upload of a 256 MiB body over loopback HTTPS: the client core's HTTP engine
// beside the curl command-line tool against the same in-process server, in the same run.
// Counters: bytes per second, and for the engine the growth of the peak resident set (the body
// must stream, never sit in memory).

#include "qz/client/http.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"
#include "support/https_server.hpp"
#include "support/curl_tool.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qz::client;
using namespace qz::client::test;
using qz::bench::peak_rss_kib;
using qz::bench::run_curl;
namespace fs = std::filesystem;

// Four cases move the body between an in-process HTTPS server and either the client engine or
// curl. A World, built once, holds the server with its self-signed certificate, the upload file
// and a client configured with that certificate. The engine cases hand a Request to the client and
// block in await(), then compare byte counts so that a short transfer is reported as an error. The
// curl cases use the same URLs and get the certificate as a PEM file.
constexpr std::uint64_t kBody = 256ull << 20;

// The order of members matters: the server needs cert, both files need dir, and client is declared
// after rt so that it is released before the runtime it was created on.
struct World {
    Issued cert = self_signed();
    HttpsServer server{cert, [](const Recorded& r) {
                           // "/down" answers with the large body. Any other target answers with
                           // the number of body bytes received, which BM_EngineUpload checks.
                           if (r.target == "/down") return Reply::pattern(kBody);
                           return Reply::text(std::to_string(r.body_size));
                       }};
    fs::path dir = fs::temp_directory_path() / ("qz-http-bench-" + std::to_string(::getpid()));
    fs::path ca = dir / "ca.pem";
    fs::path upload = dir / "upload.bin";
    Runtime rt{4};
    std::shared_ptr<HttpClient> client;

    World() {
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the PEM file is complete
        // before curl is given its path.
        std::ofstream(ca) << cert.cert_pem;
        std::ofstream out(upload, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(pattern_byte(i));
        for (std::uint64_t i = 0; i < kBody / block.size(); ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
        HttpSettings s;
        s.tls = TlsConfig::from_der(cert.cert_der);
        s.no_proxy = true;
        s.stall_timeout = std::chrono::seconds(60);
        client = *HttpClient::create(rt.executor(), s);
    }
    ~World() { fs::remove_all(dir); }
};

// Each case calls this before its timed loop, so starting the server and writing the file are not
// measured.
World& world() {
    static World w;
    return w;
}

// The server runs in this same process, so the growth also includes whatever it holds while
// serving. The curl cases set just the byte count.
void report(benchmark::State& state, long rss_before) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - rss_before) / 1024.0;
}

void BM_EngineDownload(benchmark::State& state) {
    auto& w = world();
    const long rss = peak_rss_kib();
    for (auto _ : state) {
        std::uint64_t got = 0;
        Request r;
        r.url = w.server.url("/down");
        // The sink adds up the piece sizes and drops the data, so the body never gathers here. The
        // empty error_code reports success for each piece.
        r.sink = BodySink{nullptr, [&](std::span<const std::uint8_t> piece) {
                              got += piece.size();
                              return std::error_code{};
                          }};
        auto out = await(w.rt, w.client->send(std::move(r)), std::chrono::minutes(5));
        if (!out || got != kBody) state.SkipWithError("download failed");
    }
    report(state, rss);
}

void BM_CurlToolDownload(benchmark::State& state) {
    auto& w = world();
    // Output goes to /dev/null to match the engine's sink, which discards its data too. "--noproxy
    // *" keeps proxy settings in the environment from rerouting the loopback traffic.
    for (auto _ : state)
        if (!run_curl({"-sS", "--fail", "--noproxy", "*", "--cacert", w.ca.string(), "-o", "/dev/null",
                       w.server.url("/down")}))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
}

void BM_EngineUpload(benchmark::State& state) {
    auto& w = world();
    const long rss = peak_rss_kib();
    for (auto _ : state) {
        Request r;
        r.method = "POST";
        r.url = w.server.url("/up");
        r.headers = {{"content-type", "application/octet-stream"}};
        // The request is moved into send(), so every iteration needs a new one with its own file
        // body.
        r.body = *file_body(w.upload);
        auto out = await(w.rt, w.client->send(std::move(r)), std::chrono::minutes(5));
        // The server replies with the size it counted, so the text must be "268435456". This
        // catches an upload that got an answer but lost bytes.
        if (!out || std::string(out->body.begin(), out->body.end()) != std::to_string(kBody))
            state.SkipWithError("upload failed");
    }
    report(state, rss);
}

void BM_CurlToolUpload(benchmark::State& state) {
    auto& w = world();
    // The empty "Expect:" removes curl's 100 Continue handshake, which would otherwise add a wait
    // before the body.
    for (auto _ : state)
        if (!run_curl({"-sS", "--fail", "--noproxy", "*", "--cacert", w.ca.string(), "-o", "/dev/null", "-X",
                       "POST", "-H", "Expect:", "-H", "content-type: application/octet-stream", "-T",
                       w.upload.string(), w.server.url("/up")}))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
}

// Four fixed iterations move 1 GiB per case. Real time is needed since the transfers run on
// runtime threads or in curl while this thread waits.
BENCHMARK(BM_EngineDownload)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToolDownload)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineUpload)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToolUpload)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
