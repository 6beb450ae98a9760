/*
 * Drives BlobStore with a clock the tests move by hand, so expiry is checked to the millisecond
 * without waiting. Bytes go in through put, which answers an id, and come out once through take;
 * sweep drops what has expired and answers when the next entry will.
 */
#include "linux/blob_store.hpp"

#include <gtest/gtest.h>

using qz::desktop::platform::qt::BlobStore;
using namespace std::chrono_literals;

namespace {

struct VirtualClock {
    BlobStore::Clock::time_point now{};
    auto source() {
        // Captures the clock by pointer, so the clock is declared before the store and must
        // outlive it.
        return [this] {
            return now;
        };
    }
};

} // namespace

TEST(BlobStore, AnswerIsReadOnceThenGone) {
    VirtualClock clock;
    BlobStore store(clock.source());
    const auto a = store.put({1, 2, 3});
    const auto b = store.put({});
    EXPECT_NE(a, b);
    EXPECT_EQ(store.take(a), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(store.take(a), std::nullopt);
    // An empty answer is still an answer: an empty vector, not nullopt.
    EXPECT_EQ(store.take(b), std::vector<std::uint8_t>{});
    EXPECT_EQ(store.take(qz::protocol::uuid_v4()), std::nullopt);
    EXPECT_EQ(store.size(), 0u);
}

TEST(BlobStore, UnreadAnswerExpiresAfterAMinute) {
    VirtualClock clock;
    BlobStore store(clock.source());
    const auto early = store.put({7});
    clock.now += 30s;
    const auto late = store.put({8});
    clock.now += 30s - 1ms;
    // The time is 59.999 s; early expires at 60 s, late at 30 + 60 = 90 s.
    EXPECT_EQ(store.sweep(), BlobStore::Clock::time_point{} + 60s);
    EXPECT_EQ(store.size(), 2u);
    clock.now += 1ms; // 60 s after the first answer
    EXPECT_EQ(store.sweep(), BlobStore::Clock::time_point{} + 90s);
    EXPECT_EQ(store.take(early), std::nullopt);
    EXPECT_EQ(store.take(late), std::vector<std::uint8_t>{8});
    EXPECT_EQ(store.sweep(), std::nullopt);
}

TEST(BlobStore, ExpiredAnswerIsRefusedEvenBeforeASweep) {
    VirtualClock clock;
    BlobStore store(clock.source());
    const auto id = store.put({1});
    clock.now += BlobStore::kLifetime;
    EXPECT_EQ(store.take(id), std::nullopt);
    EXPECT_EQ(store.size(), 0u);
}
