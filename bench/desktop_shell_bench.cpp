// The desktop program beside headless chromium on the same page and window size, in one run:
// exec → first painted page, and the idle PSS of the whole process tree after 30 s; and the
// program's exec → painted sign-in screen (no stored login), which should stay within 2 s.
// Each start is measured by bench/desktop/measure.py (DevTools port, /proc smaps); this
// harness runs them and reports the figures. Needs a display (xvfb-run -a make bench).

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

Figures measure(const std::string& kind, const std::string& until) {
    std::string cmd = "/usr/bin/python3 " QZ_SOURCE_DIR "/bench/desktop/measure.py --kind " + kind;
    cmd += until == "load" ? " --idle 30" : " --idle 0 --until " + until;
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

constexpr double kSignInLimitS = 2.0;

void run(benchmark::State& state, const std::string& kind, const std::string& until) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    double within = 0;
    for (auto _ : state) {
        const Figures f = measure(kind, until);
        if (f.first_paint_s < 0) {
            state.SkipWithError("the program did not paint its page");
            return;
        }
        state.SetIterationTime(f.first_paint_s);
        within += f.first_paint_s <= kSignInLimitS ? 1 : 0;
        if (until == "load")
            state.counters["idle_pss_MiB"] = f.idle_pss_mib;
    }
    // The share of starts that reached the sign-in screen in time.
    if (until != "load")
        state.counters["within_2s"] = benchmark::Counter(within, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK_CAPTURE(run, norvale_kelvo, std::string("kelvo"), std::string("load"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, headless_chromium, std::string("chromium"), std::string("load"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Process start → sign-in screen, a few starts (the page's profile is fresh each time).
BENCHMARK_CAPTURE(run, norvale_kelvo_sign_in, std::string("kelvo"), std::string("sign-in"))
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
