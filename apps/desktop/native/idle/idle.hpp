#pragma once
// The idle monitor: samples the seconds since the user's last input every 2 s and reports each
// change of "idle" (600 s and more) to the page ("gateway://idle") and to the server (the
// "idle" frame); after every "ready" it reports the current state again.

#include "platform/idle.hpp"
#include "qz/client/gateway.hpp"
#include "qz/client/gateway_clock.hpp"
#include "session/wake.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::idle {

inline constexpr std::chrono::seconds kIdleAfter{600};
inline constexpr std::chrono::seconds kTick{2};

// Whether `seconds` since the last input count as idle: at least 600 whole seconds once
// rounded to the nearest nanosecond; negative, not a number or too large count as not idle.
bool is_idle(double seconds);
// One sample of the system; a system that cannot tell counts as not idle.
bool current(platform::Idle& source);

// Reports one state (emit to the page, queue the frame).
using Report = std::function<void(bool idle)>;
// Completes when the session fires its ready signal; cancellable without consuming a firing.
using ReadyWait = std::function<boost::asio::awaitable<void>()>;

// Runs until cancelled (the session aborts it). The first tick is due at once.
boost::asio::awaitable<void> monitor(platform::Idle& source, Report report, ReadyWait ready,
                                     client::gateway::Clock& clock);

// The session's monitor: the platform's idle seconds, reports as "gateway://idle" and the
// "idle" frame through `sender`, woken by the session's ready signal.
boost::asio::awaitable<void> monitor(const AppHandle& app, client::gateway::GatewaySender sender,
                                     std::shared_ptr<session::WakeSignal> ready);

} // namespace qz::desktop::idle
