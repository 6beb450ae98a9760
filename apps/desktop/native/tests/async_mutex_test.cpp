/*
 * Holds an async lock on the test thread while three coroutines queue for it on a runtime, then
 * releases it. Each coroutine writes its number, sleeps and writes it again under one lock, so an
 * interleaving would show as a broken pair.
 */
#include "app/async_mutex.hpp"
#include "qz/client/runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace qz::desktop {
namespace {

namespace asio = boost::asio;

TEST(AsyncMutex, HoldersTakeTurnsAcrossWaits) {
    client::Runtime runtime(4, 1);
    AsyncLocked<std::vector<int>> locked;
    auto first = locked.try_lock();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(locked.try_lock().has_value());

    std::vector<std::future<void>> done;
    for (int i = 0; i < 3; ++i) {
        // Each waiter holds the lock across a suspension; nobody may interleave.
        done.push_back(asio::co_spawn(
            runtime.executor(),
            [&locked, i]() -> asio::awaitable<void> {
                auto v = co_await locked.lock();
                v->push_back(i);
                asio::steady_timer t(co_await asio::this_coro::executor,
                                     std::chrono::milliseconds(1));
                co_await t.async_wait(asio::use_awaitable);
                v->push_back(i);
            },
            asio::use_future));
    }
    first.reset();
    for (auto& d : done)
        ASSERT_EQ(d.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Succeeds only if each waiter has let go of the lock by the time its future is ready.
    auto v = locked.try_lock();
    ASSERT_TRUE(v.has_value());
    ASSERT_EQ((*v)->size(), 6u);
    // The order of the waiters is left open: 1,1,0,0,2,2 passes, while 0,1,0,1,2,2 fails at the
    // first pair.
    for (std::size_t k = 0; k < 6; k += 2)
        EXPECT_EQ((**v)[k], (**v)[k + 1]);
}

} // namespace
} // namespace qz::desktop
