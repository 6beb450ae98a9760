// A page of 500 realistic messages (about 1 MB: Korean text, mentions, reactions, attachments,
// an embed) read from bytes and written back, beside Boost.JSON's parse and serialize of the
// same bytes. The figures to compare are the pairs Read/BoostParse and Write/BoostSerialize.
#include "qz/protocol/models/content.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qz::protocol;

// Spreads n over the last four bytes, highest first, so n = 258 ends in 00 00 01 02. Only the low
// eight bits of kind are kept; different kinds keep the ids of messages, authors and files apart
// for the same n.
Uuid id(std::uint32_t kind, std::uint32_t n) {
    Uuid u;
    u.bytes = {0x01,
               0x8f,
               0x2b,
               0x6c,
               static_cast<std::uint8_t>(kind),
               0x00,
               0x70,
               0x00,
               0x80,
               0x00,
               0x00,
               0x00,
               static_cast<std::uint8_t>(n >> 24),
               static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 8),
               static_cast<std::uint8_t>(n)};
    return u;
}

DateTime at(std::int64_t seconds, std::uint32_t millis = 0) {
    // Turns milliseconds into nanoseconds, 250 into 250,000,000. Callers keep millis below 1000 so
    // that it stays a fraction of a second.
    return DateTime{1714521600 + seconds, millis * 1'000'000};
}

// The emoji, the escaped quotes and the line break make readers and writers handle multi-byte text
// and JSON escapes. The % 5 in make_message must match the number of lines.
const char* const kLines[] = {
    "오늘 오후 3시 회의는 대회의실에서 진행합니다. 자료는 미리 확인 부탁드려요.",
    "배포 일정이 하루 늦어졌습니다. 테스트 결과를 보고 다시 공유하겠습니다.",
    "점심 메뉴 투표에 참여해 주세요! 국밥, 냉면, 김밥 중에서 골라 주세요 🍜",
    "고객사 요청 사항을 정리해서 문서로 올렸습니다. 검토 후 의견 남겨 주세요.",
    "새 디자인 시안 공유드립니다. \"최종\" 버전은 금요일까지 확정할 예정입니다.\n감사합니다.",
};

// Everything derives from n, with no clock or random source, so each run measures the same bytes.
Message make_message(std::uint32_t n) {
    Message m;
    m.id = id(0x10, n);
    m.channel_id = id(0xc0, 7);
    m.author =
        MessageAuthor{id(0x11, n % 40), std::nullopt, "김민지 " + std::to_string(n % 40),
                      "https://files.example/avatars/" + std::to_string(n % 40) + ".png", false};
    for (int i = 0; i < 3; ++i)
        m.content += kLines[(n + static_cast<std::uint32_t>(i)) % 5];
    m.content += " @박서준 @이도윤";
    // The two authors after this one among the 40, so author 39 mentions 0 and 1.
    m.mentions = {id(0x11, (n + 1) % 40), id(0x11, (n + 2) % 40)};
    m.mention_everyone = n % 17 == 0;
    if (n % 3 == 0)
        m.reply_to = id(0x10, n - 1);
    m.attachments.push_back(Attachment{id(0x22, n), "회의록_" + std::to_string(n) + ".pdf",
                                       "application/pdf", 182'734 + n,
                                       AttachmentRetention{at(86400 * 30), 1}});
    m.attachments.push_back(
        Attachment{id(0x23, n), "스크린샷.png", "image/png", 48'213 + n, std::nullopt});
    // The optional parts come at different intervals to vary the objects' shapes: over 500
    // messages, 50 get this file, 250 an embed, 100 an edit time and 72 a thread.
    if (n % 10 == 0)
        m.p2p_files.push_back(
            P2pFile{id(0x33, n), "영상.mp4", "video/mp4", 734'003'200, false, std::nullopt});
    if (n % 2 == 0) {
        Embed e;
        e.title = "3분기 계획 문서";
        e.description = "분기 목표와 담당자, 일정이 정리된 문서입니다.";
        e.url = "https://wiki.example/plans/q3";
        e.color = 0x3498db;
        e.fields = {{"담당", "김민지", true}, {"기한", "금요일", true}};
        e.footer = "위키";
        e.timestamp = "2024-05-01T09:00:00Z";
        m.embeds.push_back(std::move(e));
    }
    // Messages lie one minute apart with a varying fraction: n = 250 gives 15,000 seconds and 250
    // ms after the base.
    m.created_at = at(n * 60, n % 1000);
    if (n % 5 == 0)
        m.edited_at = at(n * 60 + 30);
    // Each count equals the length of its user list; keep them in step when changing either.
    m.reactions = {Reaction{"👍", 3, {id(0x11, 1), id(0x11, 2), id(0x11, 3)}},
                   Reaction{"🎉", 1, {id(0x11, 4)}},
                   Reaction{"확인", 2, {id(0x11, 5), id(0x11, 6)}}};
    if (n % 7 == 0)
        m.thread = ThreadSummary{5, at(n * 60 + 600), {id(0x11, 1), id(0x11, 2)}};
    return m;
}

const std::string& page() {
    // Built once, on the first call. Each benchmark calls page before its loop, so the building is
    // not timed.
    static const std::string bytes = [] {
        std::vector<Message> list;
        for (std::uint32_t n = 0; n < 500; ++n)
            list.push_back(make_message(n));
        return json::to_json(list);
    }();
    return bytes;
}

// Reads into typed messages, while the Boost.JSON counterpart builds a generic tree. The result is
// destroyed inside the loop, so freeing it is part of the measured time in both.
void BM_Read(benchmark::State& state) {
    const std::string& bytes = page();
    for (auto _ : state) {
        auto list = message_list_from_bytes(bytes);
        if (!list)
            state.SkipWithError(list.error().to_string().c_str());
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Read);

void BM_BoostParse(benchmark::State& state) {
    const std::string& bytes = page();
    for (auto _ : state) {
        auto v = boost::json::parse(bytes);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BoostParse);

void BM_Write(benchmark::State& state) {
    const std::string& bytes = page();
    // Parsed ahead of the loop so that only the writing is timed.
    const auto list = message_list_from_bytes(bytes).value();
    for (auto _ : state) {
        std::string out = json::to_json(list);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Write);

void BM_BoostSerialize(benchmark::State& state) {
    const std::string& bytes = page();
    const auto v = boost::json::parse(bytes);
    for (auto _ : state) {
        std::string out = boost::json::serialize(v);
        benchmark::DoNotOptimize(out);
    }
    // Counts the page's size rather than the output's, so all four benchmarks state throughput
    // over the same number of bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BoostSerialize);

} // namespace
