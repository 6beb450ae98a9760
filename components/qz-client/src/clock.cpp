/*
 * Supplies time and sleeping to coroutines, either from the system's steady clock or from a clock
 * that moves only when told to. On the manual clock a sleeper registers itself in a mutex-guarded
 * state and suspends, and `advance` wakes those whose deadline has come. The remaining methods let
 * another thread see who sleeps, or block for a limited real time until a sleeper appears.
 */
#include "qz/client/clock.hpp"

#include "detail/gateway_wake.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>

namespace qz::client {

namespace asio = boost::asio;
namespace waking = gateway::detail;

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

namespace {
struct Sleeper {
    Clock::time_point deadline;
    std::shared_ptr<waking::Wakeable> wake;
};
} // namespace

// Held through a shared pointer so that a suspended sleeper can still lock and clean up after the
// clock object is gone. `sleeps` counts registrations and never goes down, while `sleepers` lists
// those still waiting.
struct ManualClock::State {
    mutable std::mutex mutex;
    mutable std::condition_variable slept;
    time_point now;
    std::uint64_t sleeps = 0;
    std::vector<std::shared_ptr<Sleeper>> sleepers;
};

// Starts far from the epoch so that instants before "now" stay representable.
ManualClock::ManualClock() : state_(std::make_shared<State>()) {
    state_->now = time_point(std::chrono::hours(24 * 365));
}
ManualClock::~ManualClock() = default;

Clock::time_point ManualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

asio::awaitable<void> ManualClock::sleep_until(time_point deadline) {
    // Owned by the frame: nothing below reaches back into `this`.
    auto state = state_;
    auto ex = co_await asio::this_coro::executor;
    auto sleeper =
        std::make_shared<Sleeper>(Sleeper{deadline, std::make_shared<waking::Wakeable>(ex)});
    {
        std::lock_guard lock(state->mutex);
        // The check and the registration share one lock, so `advance` cannot slip between them and
        // miss this sleeper. A deadline equal to or before the current time returns at once and is
        // not counted in `sleeps`.
        if (deadline <= state->now)
            co_return;
        state->sleepers.push_back(sleeper);
        ++state->sleeps;
    }
    state->slept.notify_all();
    // Removes the entry also when the wait ends without `advance`, for instance when the coroutine
    // is destroyed. After `advance` the entry is already gone and the erase finds nothing.
    // Pointers are compared, so sleepers with equal deadlines stay distinct.
    waking::OnExit leave{[&] {
        std::lock_guard lock(state->mutex);
        std::erase(state->sleepers, sleeper);
    }};
    co_await waking::wait(sleeper->wake);
}

void ManualClock::advance(duration by) {
    std::lock_guard lock(state_->mutex);
    state_->now += by;
    std::erase_if(state_->sleepers, [&](const std::shared_ptr<Sleeper>& s) {
        // A deadline equal to the new time is due: moving from 10 to 15 wakes a sleeper at 15 but
        // not one at 16.
        if (s->deadline > state_->now)
            return false;
        // Called with the mutex held, so `wake()` must not run the sleeper inline: its exit step
        // locks the same mutex.
        s->wake->wake();
        return true;
    });
}

std::vector<Clock::time_point> ManualClock::sleeping() const {
    std::lock_guard lock(state_->mutex);
    std::vector<time_point> out;
    for (const auto& s : state_->sleepers)
        out.push_back(s->deadline);
    std::sort(out.begin(), out.end());
    return out;
}

// `limit` is real time, not this clock's time. The list is looked at before the limit is tested,
// so a zero limit still checks once.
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

std::optional<Clock::time_point>
ManualClock::next_sleeper_after(time_point after, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    std::optional<time_point> found;
    // Picks the earliest deadline strictly after `after`: with sleepers at 5, 9 and 7 and `after`
    // at 5, the answer is 7. It does not wait for an even earlier one to register; on timeout the
    // result is empty.
    state_->slept.wait_for(lock, limit, [&] {
        for (const auto& s : state_->sleepers)
            if (s->deadline > after && (!found || s->deadline < *found))
                found = s->deadline;
        return found.has_value();
    });
    return found;
}

std::uint64_t ManualClock::sleeps() const {
    std::lock_guard lock(state_->mutex);
    return state_->sleeps;
}

bool ManualClock::wait_for_sleeps(std::uint64_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    // Strictly more than `count`: pass a value read earlier from `sleeps()`, say 3, and this
    // returns true once a fourth sleep has registered, even if that sleeper has already woken.
    return state_->slept.wait_for(lock, limit, [&] { return state_->sleeps > count; });
}

} // namespace qz::client
