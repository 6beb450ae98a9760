#include "idle/idle.hpp"

namespace qz::desktop::idle {

boost::asio::awaitable<void> monitor(const AppHandle&, client::gateway::GatewaySender,
                                     std::shared_ptr<session::WakeSignal>) {
    co_return;
}

} // namespace qz::desktop::idle
