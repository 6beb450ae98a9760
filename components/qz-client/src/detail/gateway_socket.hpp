#pragma once
// One gateway WebSocket: opening it with its upgrade headers, and sending one sealed frame.

#include "qz/protocol/gateway.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/transport.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <memory>
#include <optional>
#include <string>

namespace qz::client::gateway::detail {

using WebSocket = boost::beast::websocket::stream<boost::asio::ssl::stream<boost::beast::tcp_stream>>;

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

boost::asio::awaitable<qz::Result<Connected, ConnectError>> connect(const std::string& address,
                                                                    const std::string& authorization);

// Writes, seals and sends one frame as a binary message; false when any step fails.
boost::asio::awaitable<bool> send(WebSocket& ws, qz::protocol::transport::Frames& out,
                                  const qz::protocol::gateway::ClientFrame& frame);

} // namespace qz::client::gateway::detail
