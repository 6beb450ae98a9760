/*
 * Turns the platform's seconds since the last input into idle reports for the page and the
 * gateway. The general `monitor` holds the loop and knows only a source, a callback, a wait and a
 * clock; the overload at the end binds these to the app and the session.
 */
#include "idle/idle.hpp"

#include "app/handle.hpp"
#include "session/login_place.hpp"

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
    // 599.9999999999 s rounds to 600 s and is idle, while 599.9 s is cut to 599 and is not.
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
    // Starting at the current time makes the first sample due at once.
    auto next = clock.now();
    for (;;) {
        const auto woke = co_await (clock.sleep_until(next) || ready());
        if (woke.index() == 0) {
            // Missed ticks are skipped, not caught up.
            const auto now = clock.now();
            // With `next` at 10 s and a wake at 15 s, it steps through 12 and 14 to 16, keeping
            // the original 2 s grid.
            while (next <= now)
                next += kTick;
        } else {
            // Forgetting the last report forces a new one even if the state is unchanged; `next`
            // stays, so the timer keeps its rhythm.
            reported.reset();
        }
        const bool state = current(source);
        if (reported != state) {
            reported = state;
            report(state);
        }
    }
}

boost::asio::awaitable<void> monitor(const AppHandle& app, client::gateway::GatewaySender sender,
                                     std::shared_ptr<session::WakeSignal> ready) {
    // Kept in a local because the loop below takes the clock by reference for as long as it runs.
    const auto clock = session::clock_of(app);
    auto& emitter = app.emitter;
    // Named locals, not temporaries, around the await: g++ 12 destroys some temporaries of a
    // co_await expression twice.
    Report report = [&emitter, sender = std::move(sender)](bool idle) {
        emitter.emit("gateway://idle", idle ? "true" : "false");
        sender.send(protocol::gateway::ClientFrame{protocol::gateway::ClientFrame::Idle{idle}});
    };
    ReadyWait wait = [ready = std::move(ready)] { return ready->wait(); };
    co_await monitor(app.platform.idle, std::move(report), std::move(wait), *clock);
}

} // namespace qz::desktop::idle
