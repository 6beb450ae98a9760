// The one place that names the WebRTC stack's own factory, so that the rest of the client core
// and its tests build without the stack.
#include "qz/client/p2p_session.hpp"

namespace qz::client::p2p {

PcFactory default_pc_factory() {
    return [](boost::asio::any_io_executor ex, rtc::Config config,
              std::shared_ptr<rtc::Handler> handler) {
        return rtc::PeerConnection::create(std::move(ex), std::move(config), std::move(handler));
    };
}

} // namespace qz::client::p2p
