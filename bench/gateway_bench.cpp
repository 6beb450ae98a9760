// 100,000 "message_create" frames per iteration (1,000 distinct texts of about 1.2 KB, taken
// in turn): the server event reader with "t" first (one pass) and with "d" first (the payload
// held, then read), beside Boost.JSON's parse of the same texts. items_per_second is events per
// second; the ratio to compare is TagFirst / BoostParse.
#include "qz/protocol/gateway.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace qz::protocol;

// Renders the same 1,000 messages in two key orders and times how fast they are read. frames()
// builds both sets once and keeps them for the run; read_events() puts one set through the event
// reader, and BM_BoostParse puts the tag-first set through Boost.JSON. Each iteration picks texts
// by index modulo kDistinct, so 100,000 events visit every text 100 times.
constexpr std::size_t kDistinct = 1000;
constexpr std::int64_t kEventsPerIteration = 100'000;

// A chat message as the server pushes it; @N stands for a 12-digit number that differs per
// frame.
constexpr std::string_view kMessage =
    R"({"id":"018f2b6c-7a10-7c3d-9e21-@N","channel_id":"018f2b6c-0000-7000-8000-00000000c0de",)"
    R"("author":{"user_id":"018f2b6c-1111-7000-8000-000000000017","webhook_id":null,)"
    R"("name":"김민지","avatar_url":"https://files.example/avatars/17.png","is_bot":false},)"
    R"("content":"오늘 오후 3시 회의는 대회의실에서 진행합니다. 자료는 미리 확인 부탁드려요 @박서준 #@N",)"
    R"("embeds":[],"mentions":["018f2b6c-1111-7000-8000-00000000000a"],"mention_everyone":false,)"
    R"("reply_to":null,"attachments":[{"id":"018f2b6c-2222-7000-8000-@N","filename":"회의록.pdf",)"
    R"("content_type":"application/pdf","size":182734,"retention":{"expires_at":)"
    R"("2024-06-01T00:00:00Z","extensions":1}}],"p2p_files":[],)"
    R"("created_at":"2024-05-01T09:30:00.123Z","edited_at":null,"thread_id":null,)"
    R"("also_in_channel":false,"thread":null,"reactions":[{"emoji":"👍","count":3,"user_ids":)"
    R"(["018f2b6c-1111-7000-8000-000000000001","018f2b6c-1111-7000-8000-000000000002",)"
    R"("018f2b6c-1111-7000-8000-000000000003"]},{"emoji":"확인","count":1,"user_ids":)"
    R"(["018f2b6c-1111-7000-8000-000000000004"]}],"mention_here":false,"buttons":[],)"
    R"("command":null,"deleted":null,"reply_preview":null,"forwarded_from":null,"chat_tool":null})";

// Fills each "@N" with n padded to 12 digits: 42 becomes 000000000042. One number lands in the
// message id, the content and the attachment id; an "@" followed by anything else stays as it is.
std::string message(std::size_t n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%012zu", n);
    std::string s(kMessage);
    // The search resumes where the digits were put in. They contain no "@N", so every round
    // removes one marker and the loop ends.
    for (std::size_t at = s.find("@N"); at != std::string::npos; at = s.find("@N", at))
        s.replace(at, 2, digits);
    return s;
}

// The first call builds both sets, whichever is asked for. Callers fetch the reference before
// their timed loop, so this cost stays off the clock, and the reference remains valid because the
// vectors are static.
const std::vector<std::string>& frames(bool tag_first) {
    static const auto make = [](bool t_first) {
        std::vector<std::string> out;
        // Both orders are made of the same pieces, so frame n has the same length in each set and
        // only the position of the tag differs.
        for (std::size_t n = 0; n < kDistinct; ++n)
            out.push_back(t_first ? R"({"t":"message_create","d":)" + message(n) + "}"
                                  : R"({"d":)" + message(n) + R"(,"t":"message_create"})");
        return out;
    };
    static const std::vector<std::string> first = make(true);
    static const std::vector<std::string> last = make(false);
    return tag_first ? first : last;
}

void read_events(benchmark::State& state, bool tag_first) {
    const auto& texts = frames(tag_first);
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kEventsPerIteration; ++i) {
            auto ev = gateway::read_server_event(texts[static_cast<std::size_t>(i) % kDistinct]);
            // Checking the kind as well as success keeps a reader that gives up early from looking
            // fast. The first bad frame ends the case, and no item count is set.
            if (!ev || ev->kind() != gateway::EventKind::message_create) {
                state.SkipWithError("frame did not read");
                return;
            }
            benchmark::DoNotOptimize(ev);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
}

void BM_TagFirst(benchmark::State& state) {
    read_events(state, true);
}
BENCHMARK(BM_TagFirst)->Unit(benchmark::kMillisecond);

void BM_PayloadFirst(benchmark::State& state) {
    read_events(state, false);
}
BENCHMARK(BM_PayloadFirst)->Unit(benchmark::kMillisecond);

void BM_BoostParse(benchmark::State& state) {
    const auto& texts = frames(true);
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kEventsPerIteration; ++i) {
            // This parse overload throws on malformed text, so there is no result to check. It
            // builds the whole value tree without looking at the tag.
            auto v = boost::json::parse(texts[static_cast<std::size_t>(i) % kDistinct]);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
}
BENCHMARK(BM_BoostParse)->Unit(benchmark::kMillisecond);

} // namespace
