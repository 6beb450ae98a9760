#pragma once
// Blocking work (file writes, fsync) on the runtime's pool for it, awaited by a task that
// resumes on its own executor.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <type_traits>
#include <utility>

namespace qz::desktop {

// `f` must not throw, and its result must be default-constructible (co_spawn needs one). A
// plain function: with g++ 12 a lambda made inside a co_await expression and handed to a
// coroutine is destroyed twice, so callers pass a named one.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> on_blocking_pool(boost::asio::any_io_executor pool, F f) {
    return boost::asio::co_spawn(
        std::move(pool),
        [f = std::move(f)]() mutable -> boost::asio::awaitable<std::invoke_result_t<F&>> { co_return f(); },
        boost::asio::use_awaitable);
}

} // namespace qz::desktop
