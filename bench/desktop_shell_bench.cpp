// The desktop program beside headless chromium on the same page and window size, in one run:
// exec → first painted page, and the idle PSS of the whole process tree after 30 s. Each
// start is measured by bench/desktop/measure.py (DevTools port, /proc smaps); this harness
// runs them and reports the figures. Needs a display (xvfb-run -a make bench).

#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Figures {
    double first_paint_s = -1;
    double idle_pss_mib = -1;
};

double field(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

Figures measure(const std::string& kind) {
    std::string cmd =
        "/usr/bin/python3 " QZ_SOURCE_DIR "/bench/desktop/measure.py --idle 30 --kind " + kind;
    cmd += kind == "kelvo" ? " --program " QZ_KELVO_PROGRAM
                           : " --dist " QZ_BENCH_DIST;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 512> buf{};
    while (pipe && std::fgets(buf.data(), buf.size(), pipe.get()) != nullptr) {
        out += buf.data();
    }
    return {field(out, "first_paint_s"), field(out, "idle_pss_mib")};
}

void run(benchmark::State& state, const std::string& kind) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        const Figures f = measure(kind);
        if (f.first_paint_s < 0) {
            state.SkipWithError("the program did not paint its page");
            return;
        }
        state.SetIterationTime(f.first_paint_s);
        state.counters["idle_pss_MiB"] = f.idle_pss_mib;
    }
}

} // namespace

BENCHMARK_CAPTURE(run, norvale_kelvo, std::string("kelvo"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, headless_chromium, std::string("chromium"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
