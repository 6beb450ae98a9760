#pragma once
// The relay link of one transfer: a WebSocket to the server's relay, paired there with the other
// client's, a fresh key agreement over it, and every frame sealed per direction afterwards.
// Two tasks serve it, a writer that owns the sealing key and a reader that owns the handshake
// and the opening key; they meet only through the writer's queue.
//
//     auto relay = co_await p2p::connect_relay(endpoint, transfer_id, "sender");
//     if (!relay) fail(relay.error());
//     // relay->events yields open once the keys are agreed, then text and binary, then closed.

#include "qz/client/api.hpp"
#include "qz/client/clock.hpp"
#include "qz/client/p2p/p2p_link.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/uuid.hpp"

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <string_view>

namespace qz::client::p2p {

using qz::client::RelayEndpoint;

// The time `connect_relay` gives the connection (TCP, TLS and the upgrade).
inline constexpr std::chrono::seconds kRelayConnectLimit{15};

struct RelayLink {
    Link link;
    LinkRx events;
};

// "{url}/{transfer id}?side={side}".
std::string relay_address(const RelayEndpoint& endpoint, const qz::protocol::Uuid& transfer_id,
                          std::string_view side);

// Opens the relay socket of one transfer for one side ("sender" or "receiver"; any other text
// counts as the receiver) and starts its writer and reader. Returns once the socket is open;
// the key agreement follows, and its end is the link's open event. The failure is the text
// shown to the user. The connect limit runs on `clock`.
boost::asio::awaitable<qz::Result<RelayLink, std::string>>
connect_relay(RelayEndpoint endpoint, qz::protocol::Uuid transfer_id, std::string side,
              std::shared_ptr<Clock> clock = steady_clock());

} // namespace qz::client::p2p
