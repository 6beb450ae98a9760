#pragma once
// Time and wake-ups of the client's long-running tasks (the gateway, the transfers). They read
// the time and sleep only through a `Clock`, so tests can run their waits in virtual time.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qz::client {

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;
    virtual time_point now() const = 0;
    // Completes at `deadline` (at once when it has passed). Cancelling the wait makes it
    // throw operation_aborted.
    virtual boost::asio::awaitable<void> sleep_until(time_point deadline) = 0;
};

// The machine's steady clock.
std::shared_ptr<Clock> steady_clock();

// A clock that moves only when told to. Sleepers wake on the executor they slept on.
class ManualClock final : public Clock {
public:
    ManualClock();
    ~ManualClock() override;

    time_point now() const override;
    boost::asio::awaitable<void> sleep_until(time_point deadline) override;

    // Moves the time forward and wakes every sleeper whose deadline is reached.
    void advance(duration by);
    // The deadlines being waited for at this moment, earliest first.
    std::vector<time_point> sleeping() const;
    // Waits (in real time, up to `limit`) until somebody sleeps until `deadline`.
    bool wait_for_sleeper(time_point deadline, std::chrono::milliseconds limit) const;
    // Waits (in real time, up to `limit`) until somebody sleeps until after `after`; the
    // earliest such deadline.
    std::optional<time_point> next_sleeper_after(time_point after,
                                                 std::chrono::milliseconds limit) const;
    // How many sleeps have begun (waits for an instant already reached count not).
    std::uint64_t sleeps() const;
    // Waits (in real time, up to `limit`) until more than `count` sleeps have begun.
    bool wait_for_sleeps(std::uint64_t count, std::chrono::milliseconds limit) const;

private:
    // Shared with every sleep, so that a sleep unwound after the clock is gone (a task torn
    // down with its runtime) still finds its bookkeeping.
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace qz::client
