/*
 * Samples how long the user has been without input and reports when the idle state changes.
 * `monitor` loops over a timer and a ready signal, takes a sample through `current` after either
 * one, and calls `report` only if the state differs from the last one reported.
 */
#include "idle.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

namespace qz::desktop::idle {

bool is_idle(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        return false;
    const double nanos = std::round(seconds * 1e9);
    // Beyond what a nanosecond count holds: no duration, so not idle.
    if (nanos >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return false;
    const std::chrono::nanoseconds d(static_cast<std::int64_t>(nanos));
    // The cast drops fractions, so only whole seconds count towards `kIdleAfter`.
    return std::chrono::duration_cast<std::chrono::seconds>(d) >= kIdleAfter;
}

bool current(platform::Idle& source) {
    const auto seconds = source.seconds_since_input();
    return seconds && is_idle(*seconds);
}

boost::asio::awaitable<void> monitor(platform::Idle& source, Report report, ReadyWait ready,
                                     client::gateway::Clock& clock) {
    using namespace boost::asio::experimental::awaitable_operators;
    std::optional<bool> reported;
    auto next = clock.now();
    for (;;) {
        // Whichever wait completes first cancels the other; index 0 is the timer.
        const auto woke = co_await (clock.sleep_until(next) || ready());
        if (woke.index() == 0) {
            // Missed ticks are skipped, not caught up.
            const auto now = clock.now();
            while (next <= now)
                next += kTick;
        } else {
            // An empty optional equals neither true nor false, so the next comparison always
            // reports.
            reported.reset();
        }
        const bool state = current(source);
        if (reported != state) {
            reported = state;
            report(state);
        }
    }
}

} // namespace qz::desktop::idle
