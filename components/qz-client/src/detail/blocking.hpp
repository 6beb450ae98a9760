#pragma once
// Runs a blocking call on the blocking pool and resumes the caller on its own executor.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>
#include <utility>

namespace qz::client::detail {

template <class F> boost::asio::awaitable<std::invoke_result_t<F&>> call_blocking(F f) {
    co_return f();
}

// `f` must not throw, and its result must be default-constructible (co_spawn needs one).
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> on_blocking_pool(boost::asio::any_io_executor pool,
                                                                  F f) {
    co_return co_await boost::asio::co_spawn(pool, call_blocking(std::move(f)),
                                             boost::asio::use_awaitable);
}

} // namespace qz::client::detail
