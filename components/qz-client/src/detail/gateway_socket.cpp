/*
 * Opens the gateway's WebSocket over TLS and sends sealed frames on it. connect() checks the
 * credential and address, prepares the TLS connector and hands over to open(), which resolves the
 * name, connects, performs the TLS handshake and then the upgrade, each step relying on the one
 * before. Failures come back as ConnectError values, with an HTTP status only when the server
 * declined the upgrade. Success returns the stream together with the key sent in the upgrade
 * request, and send() encodes and writes one frame at a time.
 */
#include "detail/gateway_socket.hpp"

#include "qz/client/transport.hpp"
#include "qz/protocol/url.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace qz::client::gateway::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Makes each awaited operation return its error code as part of a tuple instead of throwing it.
constexpr auto kToken = asio::as_tuple(asio::use_awaitable);

// The resolver wants a bare IPv6 address: "[::1]" becomes "::1", while "example.org" passes
// through unchanged. The Host header keeps the brackets.
std::string unbracket(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

qz::Unexpected<ConnectError> failed(std::string text) {
    // The empty first field says that no HTTP status belongs to this failure.
    return qz::unexpected(ConnectError{std::nullopt, std::move(text)});
}

} // namespace

bool header_safe(std::string_view value) {
    // Iterating as unsigned char makes bytes above 0x7E fail the test on platforms with signed
    // char too. CR and LF fail as control characters.
    for (unsigned char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7E))
            return false;
    return true;
}

asio::awaitable<qz::Result<Connected, ConnectError>> open(const qz::protocol::Url& url,
                                                          const transport::Connector& tls,
                                                          std::span<const UpgradeHeader> headers) {
    auto port = url.port_or_known_default();
    if (!port)
        co_return failed("invalid address");
    // An HTTP request target cannot be empty, so a missing path becomes "/". With the query "a=1"
    // the target is then "/?a=1".
    std::string target = url.path().empty() ? "/" : url.path();
    if (url.query())
        target += "?" + *url.query();
    std::string host_header = url.host();
    // The port is added only when the address itself names one; the scheme's default port is used
    // for connecting but left out of the header.
    if (url.port())
        host_header += ":" + std::to_string(*url.port());

    auto ex = co_await asio::this_coro::executor;
    tcp::resolver resolver(ex);
    auto [rerr, endpoints] =
        co_await resolver.async_resolve(unbracket(url.host()), std::to_string(*port), kToken);
    if (rerr)
        co_return failed(rerr.message());

    auto ws = std::make_unique<WebSocket>(ex, *tls.context);
    auto& tcp_layer = beast::get_lowest_layer(*ws);
    // Tries the resolved endpoints in turn until one accepts, and reports an error only when none
    // does.
    auto [cerr, ep] = co_await tcp_layer.async_connect(endpoints, kToken);
    if (cerr)
        co_return failed(cerr.message());
    // Set once the socket is open; it sends small frames at once instead of holding them back to
    // be merged.
    tcp_layer.socket().set_option(tcp::no_delay(true));
    // Has to run before the TLS handshake, as it prepares the TLS layer for this host name.
    if (!transport::secure(ws->next_layer(), url.host()))
        co_return failed(transport::bad().display());
    auto [herr] = co_await ws->next_layer().async_handshake(asio::ssl::stream_base::client, kToken);
    if (herr)
        co_return failed(herr.message());

    std::string key;
    ws->set_option(websocket::stream_base::decorator([&](websocket::request_type& req) {
        // Beast creates the key inside async_handshake, and the decorator runs on the finished
        // request, so this is where the key can be read.
        key = std::string(req[beast::http::field::sec_websocket_key]);
        for (const auto& h : headers)
            req.set(h.name, h.value);
    }));
    websocket::response_type res;
    auto [uerr] = co_await ws->async_handshake(res, host_header, target, kToken);
    if (uerr) {
        // Only a declined upgrade has a complete HTTP answer in res, so only here is a status
        // reported, such as 401 with the text "HTTP status 401".
        if (uerr == websocket::error::upgrade_declined)
            co_return qz::unexpected(
                ConnectError{res.result_int(), "HTTP status " + std::to_string(res.result_int())});
        co_return failed(uerr.message());
    }
    // The decorator captured this connection's key; later upgrades of the stream would not run.
    ws->set_option(websocket::stream_base::decorator([](websocket::request_type&) {}));
    co_return Connected{std::move(ws), std::move(key)};
}

asio::awaitable<qz::Result<Connected, ConnectError>> connect(const std::string& address,
                                                             const std::string& authorization) {
    // A header value the server could read as more than one header is never sent.
    if (!header_safe(authorization))
        co_return failed("invalid token");
    auto url = qz::protocol::Url::parse(address);
    if (!url || !url->port_or_known_default())
        co_return failed("invalid gateway address");
    auto tls = transport::connector(address);
    if (!tls)
        co_return failed(tls.error().display());
    // open() receives only a view of this array. Awaiting it directly keeps the array alive in
    // this coroutine until the upgrade is done.
    const UpgradeHeader headers[] = {{"x-norvale-seal", "v1"}, {"authorization", authorization}};
    co_return co_await open(*url, *tls, headers);
}

asio::awaitable<bool> send(WebSocket& ws, qz::protocol::transport::Frames& out,
                           const qz::protocol::gateway::ClientFrame& frame) {
    auto text = qz::protocol::gateway::write_client_frame(frame);
    auto sealed = out.encode(qz::protocol::transport::as_bytes(text));
    // If encoding fails, nothing is written and the caller sees the same false as for a failed
    // write.
    if (!sealed)
        co_return false;
    ws.binary(true);
    // The sealed bytes live in this coroutine until the write ends. Beast allows one write at a
    // time on a stream, so callers must await each send before starting the next.
    auto [err, n] = co_await ws.async_write(asio::buffer(*sealed), kToken);
    co_return !err;
}

} // namespace qz::client::gateway::detail
