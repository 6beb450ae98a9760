#include "qz/client/p2p/p2p_relay.hpp"

#include "detail/gateway_socket.hpp"
#include "p2p/p2p_common.hpp"
#include "qz/client/texts.hpp"
#include "qz/client/transport.hpp"
#include "qz/protocol/url.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <spdlog/spdlog.h>

namespace qz::client::p2p {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using namespace boost::asio::experimental::awaitable_operators;
using gateway::detail::WebSocket;
using p2p_crypto::Handshake;
using p2p_crypto::Opener;
using p2p_crypto::Sealer;

namespace {

constexpr auto kToken = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kPairingNotice = R"({"type":"paired"})";

using detail::log;

using detail::text_of;

std::string refusal_text(unsigned status) {
    switch (status) {
    case 403:
        return std::string(texts::kRelayOff);
    case 404:
        return std::string(texts::kRelayExpired);
    case 413:
        return std::string(texts::kRelayTooLarge);
    case 503:
        return std::string(texts::kRelayBusy);
    default:
        return text_of(texts::kRelayHttpBefore, std::to_string(status)) +
               std::string(texts::kRelayHttpAfter);
    }
}

asio::awaitable<bool> write_binary(WebSocket& ws, const p2p::Bytes& bytes) {
    ws.binary(true);
    auto [err, n] = co_await ws.async_write(asio::buffer(bytes), kToken);
    co_return !err;
}

// Owns the write half and the sealing key until the queue ends, a write fails or a frame comes
// before the key.
asio::awaitable<void> relay_writer(std::shared_ptr<WebSocket> ws,
                                   std::shared_ptr<detail::RelayOutQueue> queue) {
    std::optional<Sealer> sealer;
    bool close = false;
    for (;;) {
        auto got = co_await queue->items.async_receive(kToken);
        if (std::get<0>(got))
            break;
        auto& item = std::get<1>(got).item;
        if (std::holds_alternative<RelayOut::End>(item)) {
            close = true;
            break;
        }
        if (auto* plain = std::get_if<RelayOut::Plain>(&item)) {
            if (!co_await write_binary(*ws, plain->bytes))
                break;
        } else if (auto* key = std::get_if<RelayOut::Key>(&item)) {
            sealer = std::move(key->sealer);
        } else if (auto* frame = std::get_if<RelayOut::Frame>(&item)) {
            if (!sealer) {
                close = true;
                break;
            }
            if (!sealer->seal(frame->plaintext) || !co_await write_binary(*ws, frame->plaintext))
                break;
        }
    }
    queue->end();
    sealer.reset();
    if (close)
        co_await ws->async_close(websocket::close_code::normal, kToken);
}

// Puts one event (or, with none, the end marker) into the session's queue, waiting for room;
// false once the session has dropped its `LinkRx`.
asio::awaitable<bool> deliver(detail::RelayInbox& inbox, std::optional<LinkEvent> event) {
    auto raced =
        co_await (inbox.events.async_send(boost::system::error_code{}, std::move(event), kToken) ||
                  inbox.dropped.async_receive(kToken));
    co_return raced.index() == 0 && !std::get<0>(std::get<0>(raced));
}

struct ReaderState {
    std::shared_ptr<WebSocket> ws;
    std::optional<Handshake> handshake;
    std::shared_ptr<detail::RelayOutSender> out; // until the keys are installed
    qz::protocol::Uuid transfer_id;
    bool is_sender = false;
    std::shared_ptr<detail::RelayInbox> inbox;
};

// Reads until the socket ends, the peer misbehaves or the session drops its `LinkRx`.
// Returns whether the session is still there.
asio::awaitable<bool> read_relay(ReaderState& s) {
    std::optional<Opener> opener;
    for (;;) {
        beast::flat_buffer buffer;
        auto raced =
            co_await (s.ws->async_read(buffer, kToken) || s.inbox->dropped.async_receive(kToken));
        if (raced.index() == 1)
            co_return false;
        if (std::get<0>(std::get<0>(raced)))
            co_return true;
        auto data = buffer.cdata();
        const auto* bytes = static_cast<const std::uint8_t*>(data.data());
        if (s.ws->got_text()) {
            std::string_view text(reinterpret_cast<const char*>(bytes), data.size());
            if (text != kPairingNotice || opener || !s.handshake || !s.out)
                co_return true;
            // Named, not temporaries: g++ 12 destroys aggregate temporaries of a co_await twice.
            RelayOut key_message{RelayOut::Plain{s.handshake->key_message()}};
            if (!co_await s.out->send(std::move(key_message)))
                co_return true;
            continue;
        }
        p2p::Bytes message(bytes, bytes + data.size());
        buffer.clear();
        if (opener) {
            auto opened = opener->open(std::move(message));
            if (!opened || opened->kind > 1) {
                log().warn("p2p relay: a frame failed to decrypt; stopping");
                co_return true;
            }
            std::optional<LinkEvent> event = opened->kind == 0
                                                 ? LinkEvent::text(std::move(opened->payload))
                                                 : LinkEvent::binary(std::move(opened->payload));
            if (!co_await deliver(*s.inbox, std::move(event)))
                co_return false;
            continue;
        }
        if (!s.handshake)
            co_return true;
        auto keys =
            Handshake::finish(std::move(*s.handshake), message, s.transfer_id.bytes, s.is_sender);
        s.handshake.reset();
        if (!keys) {
            log().warn("p2p relay: key exchange failed");
            co_return true;
        }
        opener = std::move(keys->opener);
        // Queued before the open event, so the writer has the key before any frame of the session.
        RelayOut key{RelayOut::Key{std::move(keys->sealer)}};
        const bool queued = co_await s.out->send(std::move(key));
        s.out.reset();
        if (!queued)
            co_return true;
        std::optional<LinkEvent> open_event = LinkEvent::open();
        if (!co_await deliver(*s.inbox, std::move(open_event)))
            co_return false;
    }
}

asio::awaitable<void> relay_reader(ReaderState s) {
    const bool session_there = co_await read_relay(s);
    s.out.reset();
    std::optional<LinkEvent> closed = LinkEvent::closed();
    if (session_there && co_await deliver(*s.inbox, std::move(closed))) {
        std::optional<LinkEvent> end;
        co_await deliver(*s.inbox, std::move(end));
    }
}

asio::awaitable<qz::Result<RelayLink, std::string>>
connect_on_strand(RelayEndpoint endpoint, qz::protocol::Uuid transfer_id, std::string side,
                  std::shared_ptr<Clock> clock) {
    auto handshake = Handshake::create();
    if (!handshake)
        co_return qz::unexpected(std::string(texts::kRelayNoKey));
    const auto address = relay_address(endpoint, transfer_id, side);
    auto url = qz::protocol::Url::parse(address);
    if (!url)
        co_return qz::unexpected(
            text_of(texts::kRelayBadAddress, qz::protocol::to_text(url.error())));
    if (!url->port_or_known_default())
        co_return qz::unexpected(
            text_of(texts::kRelayBadAddress, "no port for the address scheme"));
    if (!gateway::detail::header_safe(endpoint.authorization))
        co_return qz::unexpected(std::string(texts::kRelayBadAuthorization));
    auto tls = transport::connector(address);
    if (!tls)
        co_return qz::unexpected(tls.error().display());

    auto ex = co_await asio::this_coro::executor;
    const auto limit = clock->now() + kRelayConnectLimit;
    const gateway::detail::UpgradeHeader headers[] = {{"authorization", endpoint.authorization}};
    auto raced = co_await (gateway::detail::open(*url, *tls, headers) || clock->sleep_until(limit));
    if (raced.index() == 1)
        co_return qz::unexpected(std::string(texts::kRelayTimedOut));
    auto& opened = std::get<0>(raced);
    if (!opened) {
        if (opened.error().http_status)
            co_return qz::unexpected(refusal_text(*opened.error().http_status));
        co_return qz::unexpected(text_of(texts::kRelayConnectFailed, opened.error().text));
    }

    std::shared_ptr<WebSocket> ws(std::move(opened->ws));
    // Bounds the closing handshake; the session keeps its own deadlines for everything else.
    ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    auto queue = std::make_shared<detail::RelayOutQueue>(ex);
    auto inbox = std::make_shared<detail::RelayInbox>(ex);
    // One sending end shared by the reader and every copy of the link: End goes out once all
    // of them have let go.
    auto out = std::make_shared<detail::RelayOutSender>(queue);
    asio::co_spawn(ex, relay_writer(ws, queue), asio::detached);
    ReaderState reader{ws, std::move(handshake), out, transfer_id, side == "sender", inbox};
    asio::co_spawn(ex, relay_reader(std::move(reader)), asio::detached);
    RelayLink link{Link::relay(std::move(out)), LinkRx::relay(inbox)};
    co_return link;
}

} // namespace

std::string relay_address(const RelayEndpoint& endpoint, const qz::protocol::Uuid& transfer_id,
                          std::string_view side) {
    std::string out = endpoint.url;
    out += '/';
    qz::protocol::append_uuid(out, transfer_id);
    out += "?side=";
    out += side;
    return out;
}

asio::awaitable<qz::Result<RelayLink, std::string>> connect_relay(RelayEndpoint endpoint,
                                                                  qz::protocol::Uuid transfer_id,
                                                                  std::string side,
                                                                  std::shared_ptr<Clock> clock) {
    // The socket, its writer and its reader share one strand: one read and one write at a time.
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    // co_spawn wants a default-constructible result.
    auto on_strand = [](RelayEndpoint e, qz::protocol::Uuid id, std::string sd,
                        std::shared_ptr<Clock> c)
        -> asio::awaitable<std::optional<qz::Result<RelayLink, std::string>>> {
        co_return co_await connect_on_strand(std::move(e), id, std::move(sd), std::move(c));
    };
    auto result = co_await asio::co_spawn(
        strand, on_strand(std::move(endpoint), transfer_id, std::move(side), std::move(clock)),
        asio::use_awaitable);
    co_return std::move(*result);
}

} // namespace qz::client::p2p
