#include "detail/gateway_wake.hpp"

#include "qz/client/gateway_clock.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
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

namespace {

class SteadyClock final : public Clock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    asio::awaitable<void> sleep_until(time_point deadline) override {
        auto ex = co_await asio::this_coro::executor;
        asio::steady_timer timer(ex, deadline);
        co_await timer.async_wait(asio::use_awaitable);
    }
};

} // namespace

std::shared_ptr<Clock> steady_clock() {
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

struct ManualClock::Sleeper {
    time_point deadline;
    std::shared_ptr<detail::Wakeable> wake;
};

// Starts far from the epoch so that instants before "now" stay representable.
ManualClock::ManualClock() : now_(std::chrono::hours(24 * 365)) {}
ManualClock::~ManualClock() = default;

Clock::time_point ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

asio::awaitable<void> ManualClock::sleep_until(time_point deadline) {
    auto ex = co_await asio::this_coro::executor;
    auto sleeper = std::make_shared<Sleeper>(Sleeper{deadline, std::make_shared<detail::Wakeable>(ex)});
    {
        std::lock_guard lock(mutex_);
        if (deadline <= now_)
            co_return;
        sleepers_.push_back(sleeper);
    }
    detail::OnExit leave{[&] {
        std::lock_guard lock(mutex_);
        std::erase(sleepers_, sleeper);
    }};
    co_await detail::wait(sleeper->wake);
}

void ManualClock::advance(duration by) {
    std::lock_guard lock(mutex_);
    now_ += by;
    std::erase_if(sleepers_, [&](const std::shared_ptr<Sleeper>& s) {
        if (s->deadline > now_)
            return false;
        s->wake->wake();
        return true;
    });
}

std::vector<Clock::time_point> ManualClock::sleeping() const {
    std::lock_guard lock(mutex_);
    std::vector<time_point> out;
    for (const auto& s : sleepers_)
        out.push_back(s->deadline);
    std::sort(out.begin(), out.end());
    return out;
}

bool ManualClock::wait_for_sleeper(time_point deadline, std::chrono::milliseconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto now = sleeping();
        if (std::find(now.begin(), now.end(), deadline) != now.end())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace qz::client::gateway
