#pragma once
// Runs a task on the runtime and waits for its result with a deadline.

#include "qz/client/runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <stdexcept>

namespace qz::client::test {

template <class T>
T await(Runtime& rt, boost::asio::awaitable<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    auto done = boost::asio::co_spawn(rt.executor(), std::move(task), boost::asio::use_future);
    if (done.wait_for(deadline) != std::future_status::ready) throw std::runtime_error("task missed its deadline");
    return done.get();
}

} // namespace qz::client::test
