#pragma once
// Runs a task on the runtime and waits for its result with a deadline.

#include "qz/client/runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qz::client::test {

// A task that misses its deadline ends the test program at once: left running, it would go on
// touching the caller's frame and the fixture after they are gone, and crash or hang later
// with nothing pointing back here.
template <class T>
T await(Runtime& rt, boost::asio::awaitable<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    auto done = boost::asio::co_spawn(rt.executor(), std::move(task), boost::asio::use_future);
    if (done.wait_for(deadline) != std::future_status::ready) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s.%s: a task missed its deadline of %lld ms\n", test ? test->test_suite_name() : "?",
                     test ? test->name() : "?", static_cast<long long>(deadline.count()));
        std::fflush(stderr);
        std::abort();
    }
    return done.get();
}

} // namespace qz::client::test
