#include "qz/client/p2p/p2p_link.hpp"

#include "qz/client/texts.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace qz::client::p2p {

namespace asio = boost::asio;
namespace json = qz::protocol::json;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

constexpr auto kToken = asio::as_tuple(asio::use_awaitable);

// A relay plaintext frame: the kind byte, the payload, and room for the tag it gets sealed
// with, so that sealing never moves it.
Bytes relay_frame(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    Bytes frame;
    frame.reserve(1 + payload.size() + p2p_crypto::kTagSize);
    frame.push_back(kind);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::uint8_t kControlKind = 0;
constexpr std::uint8_t kDataKind = 1;

} // namespace

std::string write_control(const Control& message) {
    std::string out;
    out.reserve(128);
    json::write(out, message);
    return out;
}

qz::Result<Control, json::Error> read_control(std::string_view text) {
    return json::from_text<Control>(text);
}

namespace detail {

namespace {

asio::awaitable<bool> race_send(std::shared_ptr<RelayOutQueue> q, RelayOut item) {
    auto raced =
        co_await (q->items.async_send(boost::system::error_code{}, std::move(item), kToken) ||
                  q->ended.async_receive(kToken));
    co_return raced.index() == 0 && !std::get<0>(std::get<0>(raced));
}

asio::awaitable<bool> send_or_end(std::shared_ptr<RelayOutQueue> q, RelayOut item) {
    if (!q->items.is_open())
        co_return false;
    // The race runs on the queue's strand whatever the caller's executor: on a pool of threads
    // one side's end and the other's cancellation could meet on two threads at once.
    auto ex = q->items.get_executor();
    co_return co_await asio::co_spawn(ex, race_send(std::move(q), std::move(item)),
                                      asio::use_awaitable);
}

} // namespace

RelayOutSender::RelayOutSender(std::shared_ptr<RelayOutQueue> queue) : queue_(std::move(queue)) {}

RelayOutSender::~RelayOutSender() {
    if (!queue_->items.is_open())
        return;
    if (queue_->items.try_send(boost::system::error_code{}, RelayOut{RelayOut::End{}}))
        return;
    // The queue is full: the End item waits for room behind the frames already queued.
    asio::co_spawn(
        queue_->items.get_executor(),
        [q = queue_]() -> asio::awaitable<void> {
            RelayOut end{RelayOut::End{}};
            co_await send_or_end(q, std::move(end));
        },
        asio::detached);
}

asio::awaitable<bool> RelayOutSender::send(RelayOut item) {
    co_return co_await send_or_end(queue_, std::move(item));
}

} // namespace detail

Link Link::data_channel(std::shared_ptr<DataChannel> channel) {
    Link l;
    l.to_ = std::move(channel);
    return l;
}

Link Link::relay(std::shared_ptr<detail::RelayOutSender> sender) {
    Link l;
    l.to_ = std::move(sender);
    return l;
}

asio::awaitable<qz::Result<void, std::string>> Link::send_control(const Control& message) const {
    auto text = write_control(message);
    if (auto* dc = std::get_if<std::shared_ptr<DataChannel>>(&to_))
        co_return co_await (*dc)->send_text(std::move(text));
    auto& relay = std::get<std::shared_ptr<detail::RelayOutSender>>(to_);
    // Named, not a temporary: g++ 12 destroys aggregate temporaries of a co_await twice.
    RelayOut item{RelayOut::Frame{relay_frame(kControlKind, as_bytes(text))}};
    if (!co_await relay->send(std::move(item)))
        co_return qz::unexpected(std::string(texts::kRelayGone));
    co_return qz::Result<void, std::string>{};
}

asio::awaitable<qz::Result<void, std::string>>
Link::send_bytes(std::span<const std::uint8_t> data) const {
    if (auto* dc = std::get_if<std::shared_ptr<DataChannel>>(&to_)) {
        auto sent = co_await (*dc)->send_binary(Bytes(data.begin(), data.end()));
        if (!sent)
            co_return qz::unexpected(std::string(texts::kSendFailed) + sent.error());
        co_return qz::Result<void, std::string>{};
    }
    auto& relay = std::get<std::shared_ptr<detail::RelayOutSender>>(to_);
    RelayOut item{RelayOut::Frame{relay_frame(kDataKind, data)}};
    if (!co_await relay->send(std::move(item)))
        co_return qz::unexpected(std::string(texts::kSendFailed) + std::string(texts::kRelayGone));
    co_return qz::Result<void, std::string>{};
}

LinkRx LinkRx::data_channel(std::unique_ptr<LinkEventSource> events) {
    LinkRx rx;
    rx.source_ = std::move(events);
    return rx;
}

LinkRx LinkRx::relay(std::shared_ptr<detail::RelayInbox> inbox) {
    LinkRx rx;
    rx.relay_ = std::move(inbox);
    return rx;
}

LinkRx& LinkRx::operator=(LinkRx&& other) noexcept {
    if (this != &other) {
        drop();
        source_ = std::move(other.source_);
        relay_ = std::move(other.relay_);
    }
    return *this;
}

LinkRx::~LinkRx() {
    drop();
}

void LinkRx::drop() {
    source_.reset();
    if (relay_) {
        // The reader stops at once, also while it waits for room in the event queue.
        relay_->dropped.close();
        relay_->events.close();
        relay_.reset();
    }
}

asio::awaitable<std::optional<LinkEvent>> LinkRx::recv() {
    if (source_)
        co_return co_await source_->next();
    if (!relay_)
        co_return std::nullopt;
    auto got = co_await relay_->events.async_receive(kToken);
    if (std::get<0>(got))
        co_return std::nullopt;
    auto& event = std::get<1>(got);
    if (!event) {
        // The reader's end marker: nothing follows.
        relay_->events.close();
        co_return std::nullopt;
    }
    co_return std::move(event);
}

} // namespace qz::client::p2p
