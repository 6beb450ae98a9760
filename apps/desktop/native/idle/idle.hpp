#pragma once
// The idle monitor of a session: reports the user's idle state to the server and the page,
// and again after every "ready". The idle issue builds it; until then the task ends at once.

#include "session/wake.hpp"

#include "qz/client/gateway.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::idle {

boost::asio::awaitable<void> monitor(const AppHandle& app, client::gateway::GatewaySender sender,
                                     std::shared_ptr<session::WakeSignal> ready);

} // namespace qz::desktop::idle
