#pragma once
// Wake-ups across threads for the gateway task: a waiter parks on a timer that never expires
// and is woken by cancelling that timer on the waiter's own executor.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace qz::client::gateway::detail {

// Runs `f` when the scope is left, also when a cancelled wait unwinds it.
template <class F> struct OnExit {
    F f;
    ~OnExit() { f(); }
};
template <class F> OnExit(F) -> OnExit<F>;

struct Wakeable : std::enable_shared_from_this<Wakeable> {
    explicit Wakeable(const boost::asio::any_io_executor& ex);
    // Thread-safe; the first call counts.
    void wake();

    boost::asio::steady_timer timer;
    std::atomic<bool> woken{false};
};

// Returns once `w` is woken; throws operation_aborted when the wait itself is cancelled.
boost::asio::awaitable<void> wait(std::shared_ptr<Wakeable> w);

// A wake-up signal that reaches only the waiters present when it is given; nothing is kept.
class Notify {
public:
    void notify_waiters();
    // Waits for the next notify_waiters; registers on entry.
    boost::asio::awaitable<void> wait();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Wakeable>> waiters_;
};

} // namespace qz::client::gateway::detail
