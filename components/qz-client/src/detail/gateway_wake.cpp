/*
 * Parks coroutines on a timer that does not expire by itself and lets other threads wake them. A
 * wake sets a flag first and then posts the timer's cancel to the waiter's executor, because the
 * timer itself must not be touched from another thread.
 */
#include "detail/gateway_wake.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <condition_variable>
#include <thread>

namespace qz::client::gateway {

namespace asio = boost::asio;

namespace detail {

Wakeable::Wakeable(const asio::any_io_executor& ex)
    : timer(ex, asio::steady_timer::time_point::max()) {}

void Wakeable::wake() {
    if (woken.exchange(true))
        return;
    asio::post(timer.get_executor(), [self = shared_from_this()] { self->timer.cancel(); });
}

asio::awaitable<void> wait(std::shared_ptr<Wakeable> w) {
    if (!w->woken) {
        boost::system::error_code ec;
        co_await w->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    // A wake and an outside cancellation both end the timer wait with an error, which is ignored
    // above; only the flag tells them apart.
    if (!w->woken)
        throw boost::system::system_error(asio::error::operation_aborted);
}

void Notify::notify_waiters() {
    std::lock_guard lock(mutex_);
    for (auto& w : waiters_)
        w->wake();
    waiters_.clear();
}

asio::awaitable<void> Notify::wait() {
    auto ex = co_await asio::this_coro::executor;
    auto w = std::make_shared<Wakeable>(ex);
    {
        std::lock_guard lock(mutex_);
        waiters_.push_back(w);
    }
    OnExit leave{[&] {
        std::lock_guard lock(mutex_);
        std::erase(waiters_, w);
    }};
    co_await detail::wait(w);
}

} // namespace detail

} // namespace qz::client::gateway
