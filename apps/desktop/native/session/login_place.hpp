#pragma once
// What the session module takes from the application handle: where the stored login lives,
// the clock of its timed tasks, and the blocking pool its file and keyring work runs on.

#include "app/handle.hpp"
#include "session/stored_login.hpp"

#include "qz/client/gateway_clock.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <type_traits>

namespace qz::desktop::session {

LoginPlace login_place(const AppHandle& app);
std::shared_ptr<client::gateway::Clock> clock_of(const AppHandle& app);

namespace detail {
template <class F> boost::asio::awaitable<std::invoke_result_t<F&>> call(F f) { co_return f(); }
} // namespace detail

// Runs `f` (which must not throw) on the blocking pool and resumes on the caller's executor.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> on_blocking(const AppHandle& app, F f) {
    co_return co_await boost::asio::co_spawn(app.blocking, detail::call(std::move(f)),
                                             boost::asio::use_awaitable);
}

} // namespace qz::desktop::session
