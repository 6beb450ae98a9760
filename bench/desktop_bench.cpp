// Dispatch: find_command over all 60 names, and over a miss of a common length. Round trips:
// a call line in, its answer line out, through wire::parse_line, decode_call, the router's
// caller and grant checks, the dispatcher and the answer encoder; "build_info" answers on the
// calling thread, signed-out "p2p_shared" on the runtime (its time includes the task hop).
// items_per_second is calls per second; the goal is a median well under 1 ms per round trip.
#include "commands/dispatch.hpp"
#include "support/app_fixture.hpp"
#include "support/bounded.hpp"
#include "support/promise_link.hpp"

#include <benchmark/benchmark.h>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace qz::desktop;

void BM_FindAllSixty(benchmark::State& state) {
    // Names copied out of the table, so the lookups compare text, not pointers.
    std::vector<std::string> names;
    for (const auto& c : commands::command_table())
        names.emplace_back(c.name);
    for (auto _ : state)
        for (const auto& n : names)
            benchmark::DoNotOptimize(commands::find_command(n));
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_FindAllSixty);

void BM_FindMiss(benchmark::State& state) {
    const std::string_view miss = "send_typinG"; // length 11: the largest group
    for (auto _ : state)
        benchmark::DoNotOptimize(commands::find_command(miss));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindMiss);

void round_trip(benchmark::State& state, const std::string& line) {
    testing::AppFixture f;
    auto link = std::make_shared<testing::PromiseLink>();
    Router router(f.app, link);
    for (auto _ : state) {
        auto answer = link->arm();
        router.take_text(line, f.caller);
        const auto text = qz::bench::get_within(answer);
        if (!text) {
            state.SkipWithError("no answer");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundTripBuildInfo(benchmark::State& state) {
    round_trip(state, R"({"id":1,"invoke":"build_info","args":{}})");
}
BENCHMARK(BM_RoundTripBuildInfo);

void BM_RoundTripSignedOutP2pShared(benchmark::State& state) {
    round_trip(state, R"({"id":2,"invoke":"p2p_shared"})");
}
BENCHMARK(BM_RoundTripSignedOutP2pShared)->UseRealTime();

} // namespace
