// Reading a list of 10,000 synthetic records from bytes and writing it back, beside
// Boost.JSON's parse and serialize of the same bytes; compare the bytes_per_second columns.
#include "probe_records.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <string>

namespace json = qz::protocol::json;
using qz::protocol::testing::ProbeRecord;

namespace {

// Times reading and writing one shared JSON text with the project's own code and with Boost.JSON.
// input() builds that text once from 10,000 records made by a fixed rule, so every case sees the
// same bytes. Names alternate between Korean and plain endings, half the records carry a ref, and
// every fifth has enabled set to false. write_records also checks that writing the parsed list
// gives the input back.
const std::string& input() {
    static const std::string text = [] {
        std::vector<ProbeRecord> list;
        list.reserve(10000);
        for (std::uint32_t i = 0; i < 10000; ++i) {
            ProbeRecord r;
            r.name = "member " + std::to_string(i) + (i % 3 == 0 ? " 한국어 이름" : " display name");
            // Unsigned arithmetic wraps at 2^32, so the values spread widely: 0, 2654435761, then
            // 1013904226 for i = 2.
            r.count = i * 2654435761u;
            if (i % 2 == 0) {
                qz::protocol::Uuid id;
                // Each byte keeps the low eight bits: for i = 10 the first is 310 - 256 = 54, and
                // the next ones count up from there.
                for (int b = 0; b < 16; ++b)
                    id.bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i * 31 + b);
                r.ref = id;
            }
            r.enabled = i % 5 != 0;
            list.push_back(std::move(r));
        }
        return json::to_json(list);
    }();
    return text;
}

void read_records(benchmark::State& state) {
    const std::string& in = input();
    for (auto _ : state) {
        auto list = json::from_bytes<std::vector<ProbeRecord>>(in);
        if (!list)
            state.SkipWithError(list.error().to_string().c_str());
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void write_records(benchmark::State& state) {
    const std::string& in = input();
    const auto list = json::from_bytes<std::vector<ProbeRecord>>(in).value();
    std::string out;
    for (auto _ : state) {
        // clear() in practice keeps the capacity, so after the first pass the writer fills a
        // buffer that is already large enough.
        out.clear();
        json::write(out, list);
        benchmark::DoNotOptimize(out.data());
    }
    // Compares the last pass after the loop, off the clock. This works byte for byte because
    // input() came from the same JSON code.
    if (out != in)
        state.SkipWithError("written form differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void boost_parse(benchmark::State& state) {
    const std::string& in = input();
    for (auto _ : state) {
        auto v = boost::json::parse(in);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void boost_serialize(benchmark::State& state) {
    const std::string& in = input();
    const auto v = boost::json::parse(in);
    for (auto _ : state) {
        // Returns a new string each time, so allocation is part of this figure, whereas
        // write_records reuses its buffer.
        auto s = boost::json::serialize(v);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

} // namespace

BENCHMARK(read_records)->Unit(benchmark::kMicrosecond);
BENCHMARK(boost_parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(write_records)->Unit(benchmark::kMicrosecond);
BENCHMARK(boost_serialize)->Unit(benchmark::kMicrosecond);
