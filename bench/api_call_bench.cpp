// An "api_call" answer of about 4 MiB (a list of message-like objects whose keys arrive out of
// order, Korean text, nested arrays) brought into document form and written back, as the
// command answers it, beside Boost.JSON's parse and serialize of the same bytes. The figure to
// compare is Normalise / BoostParseSerialize.
#include "qz/client/api.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <string>

namespace {

std::string answer() {
    std::string out = "[";
    for (int n = 0; out.size() < 4 * 1024 * 1024; ++n) {
        if (n > 0)
            out += ',';
        const std::string i = std::to_string(n);
        out += R"({"thread":null,"reactions":[{"user_ids":["u)" + i + R"(","u2"],"emoji":"👍","count":2}],)"
               R"("mentions":["018f2b6c-1000-7000-8000-0000000000)" + std::to_string(n % 90 + 10) + R"("],)"
               R"("id":"018f2b6c-1000-7000-8000-)" + std::string(12 - i.size(), '0') + i + R"(",)"
               R"("content":"오늘 오후 3시 회의는 대회의실에서 진행합니다. 자료는 미리 확인 부탁드려요. #)" + i + R"(",)"
               R"("created_at":"2026-05-01T09:00:00Z","edited_at":null,"also_in_channel":false,)"
               R"("author":{"name":"김민지","is_bot":false,"avatar_url":null,"user_id":"018f2b6c-1100-7000-8000-000000000001"},)"
               R"("attachments":[{"size":)" + std::to_string(n * 31) + R"(,"filename":"보고서.pdf","id":"a)" + i + R"("}],)"
               R"("channel_id":"018f2b6c-c000-7000-8000-000000000007","deleted":null})";
    }
    out += ']';
    return out;
}

const std::string& bytes() {
    static const std::string b = answer();
    return b;
}

void BM_Normalise(benchmark::State& state) {
    const auto& in = bytes();
    for (auto _ : state) {
        auto value = qz::client::json_answer(in);
        std::string out;
        out.reserve(in.size());
        qz::protocol::json::write_value(out, *value);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Normalise)->Unit(benchmark::kMillisecond);

void BM_BoostParseSerialize(benchmark::State& state) {
    const auto& in = bytes();
    for (auto _ : state) {
        auto v = boost::json::parse(in);
        std::string out = boost::json::serialize(v);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_BoostParseSerialize)->Unit(benchmark::kMillisecond);

} // namespace
