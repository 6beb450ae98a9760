// One "build_info" call from a page to the native core and back, two ways in one run: through
// the real program's page bridge (the page's web channel, the bridge object, the router, the
// dispatcher and the answer back to the page; bench/desktop/bridge.py drives it over DevTools
// under the display and times each call in the page), and through the headless door
// (`qz-probe desktop`, one call line on its stdin to its answer line on its stdout).
// Needs a display for the first (xvfb-run -a make bench); every wait is bounded.
#include "support/door.hpp"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qz::bench;

constexpr int kCalls = 200;

// The median of the times in milliseconds, as a counter beside the mean.
void report(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
}

// The page's round trips, measured in the page by one start of the program.
std::vector<double> page_round_trips(std::string& error) {
    const std::string cmd = "timeout -k 5 120 /usr/bin/python3 " QZ_SOURCE_DIR
                            "/bench/desktop/bridge.py --program " QZ_KELVO_PROGRAM " --calls " +
                            std::to_string(kCalls) + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf{};
    while (pipe && std::fgets(buf.data(), buf.size(), pipe.get()) != nullptr)
        out += buf.data();
    auto doc = qz::protocol::json::Document::parse(out);
    const auto* times = doc ? doc->root().find("round_trips_ms") : nullptr;
    if (!times || !times->is_array()) {
        error = out.empty() ? std::string("bridge.py printed nothing") : out.substr(0, 300);
        return {};
    }
    std::vector<double> ms;
    for (const auto& t : times->as_array())
        ms.push_back(t.kind() == Json::Kind::f64 ? t.as_f64() : static_cast<double>(t.as_u64()));
    return ms;
}

void BM_BuildInfoPageBridge(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    std::string error;
    const auto ms = page_round_trips(error);
    if (ms.size() != static_cast<std::size_t>(kCalls)) {
        state.SkipWithError(("the page's round trips: " + error).c_str());
        return;
    }
    std::size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime(ms[i++ % ms.size()] / 1000.0);
    report(state, ms);
}

void BM_BuildInfoDoor(benchmark::State& state) {
    const TempDir home{fs::temp_directory_path() /
                       ("qz-bridge-bench-" + std::to_string(::getpid()))};
    std::vector<double> ms;
    try {
        Door door(QZ_BENCH_PROBE, home.path, "https://127.0.0.1:9/");
        for (int i = 0; i < 20; ++i) // as the page's first calls, not kept
            door.call_ok("build_info", "{}");
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            door.call_ok("build_info", "{}");
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
            state.SetIterationTime(took.count());
            ms.push_back(took.count() * 1000.0);
            door.forget();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    report(state, ms);
}

} // namespace

BENCHMARK(BM_BuildInfoPageBridge)
    ->Iterations(kCalls)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildInfoDoor)->Iterations(kCalls)->UseManualTime()->Unit(benchmark::kMicrosecond);
