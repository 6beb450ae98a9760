/*
 * Runs fetch, apply and store in one coroutine, so a new fetch starts only after the previous one
 * has been dealt with.
 */
#include "session/config_task.hpp"

#include "app/logging.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace qz::desktop::session {

namespace {

// Until `delay` has passed or the refresh signal fires.
boost::asio::awaitable<void> pause(client::gateway::Clock& clock, WakeSignal& refresh,
                                   std::chrono::seconds delay) {
    using namespace boost::asio::experimental::awaitable_operators;
    // Whichever wait ends first cancels the other, so no timer or waiter is left over for the next
    // round.
    co_await (clock.sleep_until(clock.now() + delay) || refresh.wait());
}

} // namespace

boost::asio::awaitable<void> config_task(ConfigFetch fetch, ConfigApply apply,
                                         std::shared_ptr<ConfigCell> cell,
                                         std::shared_ptr<WakeSignal> refresh,
                                         std::shared_ptr<client::gateway::Clock> clock) {
    for (;;) {
        auto config = co_await fetch();
        if (!config) {
            logger("qz_desktop_lib::session")
                ->debug("client config fetch failed; retrying error=\"{}\"", config.error().display());
            // A failed fetch leaves the cell alone, so readers keep the last good configuration.
            co_await pause(*clock, *refresh, kConfigRetry);
            continue;
        }
        // Must come before `put`, which moves the configuration away.
        apply(*config);
        if (!cell->put(std::move(*config)))
            co_return;
        co_await pause(*clock, *refresh, kConfigRefresh);
    }
}

} // namespace qz::desktop::session
