#pragma once
// One TLS WebSocket of the client core (the gateway's, a transfer relay's): opening it with its
// upgrade headers; and sending one sealed gateway frame.

#include "qz/client/transport.hpp"
#include "qz/protocol/gateway.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace qz::client::gateway::detail {

using WebSocket =
    boost::beast::websocket::stream<boost::asio::ssl::stream<boost::beast::tcp_stream>>;

struct Connected {
    std::unique_ptr<WebSocket> ws;
    std::string stream_id; // the upgrade's sec-websocket-key
};

struct ConnectError {
    std::optional<unsigned> http_status; // when the server answered the upgrade otherwise
    std::string text;
};

// True when every byte is a tab or printable ASCII; such a value can go in a header.
bool header_safe(std::string_view value);

// One header of an upgrade request, added in the order given.
struct UpgradeHeader {
    std::string_view name;
    std::string_view value;
};

// Opens a WebSocket over TLS to a parsed "wss" address whose port is known, with the TLS of
// `tls`, adding `headers` to the upgrade request (the caller checks their values). The stream
// runs on the calling coroutine's executor. An answer other than switching protocols gives its
// HTTP status; every other failure the library's text.
boost::asio::awaitable<qz::Result<Connected, ConnectError>>
open(const qz::protocol::Url& url, const transport::Connector& tls,
     std::span<const UpgradeHeader> headers);

// The gateway's socket: its authorization and the sealing header.
boost::asio::awaitable<qz::Result<Connected, ConnectError>>
connect(const std::string& address, const std::string& authorization);

// Writes, seals and sends one frame as a binary message; false when any step fails.
boost::asio::awaitable<bool> send(WebSocket& ws, qz::protocol::transport::Frames& out,
                                  const qz::protocol::gateway::ClientFrame& frame);

} // namespace qz::client::gateway::detail
