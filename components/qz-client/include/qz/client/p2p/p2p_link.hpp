#pragma once
// What a transfer's tasks see of the path between two clients: the control messages that frame
// a file, and the link that carries them and the file's bytes, either a WebRTC data channel or
// the server relay. Control messages travel as text (relay frame kind 0), file data as binary
// (relay frame kind 1); the transport tells them apart, never their content.
//
//     co_await link.send_control(Control{control::Header{"a.txt", 5, true}});
//     while (auto ev = co_await rx.recv()) { ... }

#include "qz/client/p2p/p2p_crypto.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qz::client::p2p {

using Bytes = std::vector<std::uint8_t>;

namespace control {

// Sent first by the sending side; "progress" asks the receiver for acknowledgements.
struct Header {
    std::string filename;
    std::uint64_t size = 0;
    bool progress = false;
    bool operator==(const Header&) const = default;
};
QZ_JSON_RECORD_AS(Header, "struct variant Control::Header",
                  QZ_FIELD(filename, "filename", required), QZ_FIELD(size, "size", required),
                  QZ_FIELD(progress, "progress", defaulted));

// The receiver's reportable byte count.
struct Progress {
    std::uint64_t bytes = 0;
    bool operator==(const Progress&) const = default;
};
QZ_JSON_RECORD_AS(Progress, "struct variant Control::Progress", QZ_FIELD(bytes, "bytes", required));

// After the last data frame: the whole file's SHA-256 as 64 lower-case hex digits.
struct Done {
    std::string sha256;
    bool operator==(const Done&) const = default;
};
QZ_JSON_RECORD_AS(Done, "struct variant Control::Done", QZ_FIELD(sha256, "sha256", required));

// The receiver has the whole file and accepted it.
struct Ok {
    bool operator==(const Ok&) const = default;
};
constexpr auto qz_json_record(qz::protocol::json::Tag<Ok>) {
    return qz::protocol::json::record<Ok>("struct variant Control::Ok");
}

// The receiver gave up; the text is shown to the sending user.
struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
};
QZ_JSON_RECORD_AS(Error, "struct variant Control::Error", QZ_FIELD(message, "message", required));

} // namespace control

using Control =
    std::variant<control::Header, control::Progress, control::Done, control::Ok, control::Error>;

namespace control {
// Found through the alternatives' namespace.
QZ_JSON_INTERNALLY_TAGGED(Control, "Control", "type", "header", "progress", "done", "ok", "error");
} // namespace control

// Compact JSON, "type" first, every key present.
std::string write_control(const Control& message);
// One control message from a peer's text: an object with "type" anywhere or the array form;
// unknown keys are skipped, a repeated key is an error, only whitespace may surround it.
qz::Result<Control, qz::protocol::json::Error> read_control(std::string_view text);

// One item of a link's event queue.
struct LinkEvent {
    enum class Kind : std::uint8_t {
        open,   // the link can be used
        text,   // one control message's bytes
        binary, // one chunk of file data
        closed, // the link has ended
    };
    Kind kind = Kind::closed;
    Bytes data; // text and binary only

    static LinkEvent open() { return {Kind::open, {}}; }
    static LinkEvent closed() { return {Kind::closed, {}}; }
    static LinkEvent text(Bytes b) { return {Kind::text, std::move(b)}; }
    static LinkEvent binary(Bytes b) { return {Kind::binary, std::move(b)}; }
    bool operator==(const LinkEvent&) const = default;
};

// The part of a WebRTC data channel a link needs; the peer connection implements it. Each send
// completes once the stack has taken the message, with the stack's error text on failure.
// Callable from several tasks at once; each message is handed over whole.
class DataChannel {
public:
    virtual ~DataChannel() = default;
    virtual boost::asio::awaitable<qz::Result<void, std::string>> send_text(std::string text) = 0;
    virtual boost::asio::awaitable<qz::Result<void, std::string>> send_binary(Bytes data) = 0;
};

// Where a data channel's events come from (its pump); nothing once the source has ended.
class LinkEventSource {
public:
    virtual ~LinkEventSource() = default;
    virtual boost::asio::awaitable<std::optional<LinkEvent>> next() = 0;
};

// One item of the relay writer's queue.
struct RelayOut {
    // Sent unsealed as one binary message (the key message).
    struct Plain {
        Bytes bytes;
    };
    // Replaces the writer's sealing key.
    struct Key {
        p2p_crypto::Sealer sealer;
    };
    // A plaintext frame (kind byte, payload) with kTagSize bytes of spare capacity, sealed in
    // place and sent.
    struct Frame {
        Bytes plaintext;
    };
    // Every sender has gone: the writer closes the socket.
    struct End {};
    std::variant<Plain, Key, Frame, End> item;
};

namespace detail {

// Both relay queues; a channel holds at most this many items before a sender waits.
inline constexpr std::size_t kRelayOutCapacity = 16;
inline constexpr std::size_t kRelayEventCapacity = 64;

using RelayOutChannel =
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, RelayOut)>;
// An empty optional marks the end of the queue after the reader's last event.
using RelayEventChannel = boost::asio::experimental::concurrent_channel<void(
    boost::system::error_code, std::optional<LinkEvent>)>;

// The reader's side of a relay `LinkRx`: its events, and a signal that closes when the
// session drops the `LinkRx` (a receive on it completes then).
struct RelayInbox {
    explicit RelayInbox(const boost::asio::any_io_executor& ex)
        : events(ex, kRelayEventCapacity), dropped(ex) {}
    RelayEventChannel events;
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> dropped;
};

// The writer's queue and a signal that closes when the writer has ended. Asio channels neither
// keep buffered items nor wake waiting senders when closed, so a sender also waits on `ended`,
// and the writer learns that the last sender has gone from an End item behind the others.
struct RelayOutQueue {
    explicit RelayOutQueue(const boost::asio::any_io_executor& ex)
        : items(ex, kRelayOutCapacity), ended(ex) {}
    // Called by the writer as it ends: every waiting and later send fails at once.
    void end() {
        ended.close();
        items.close();
    }
    RelayOutChannel items;
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> ended;
};

// The sending end of the writer's queue, shared by the reader and every copy of the `Link`;
// when the last holder lets go, End is queued.
class RelayOutSender {
public:
    explicit RelayOutSender(std::shared_ptr<RelayOutQueue> queue);
    ~RelayOutSender();
    RelayOutSender(const RelayOutSender&) = delete;
    RelayOutSender& operator=(const RelayOutSender&) = delete;

    // Waits for room; false when the writer has ended.
    boost::asio::awaitable<bool> send(RelayOut item);

private:
    std::shared_ptr<RelayOutQueue> queue_;
};

} // namespace detail

// The sending side of a link; copies share it and may send from several tasks at once.
class Link {
public:
    static Link data_channel(std::shared_ptr<DataChannel> channel);
    static Link relay(std::shared_ptr<detail::RelayOutSender> sender);

    // Hands one control message to the link; a failure text when the link refuses it or has
    // gone. Success does not mean the peer has read it.
    boost::asio::awaitable<qz::Result<void, std::string>>
    send_control(const Control& message) const;
    // One chunk of file data (at most 65,536 bytes on the relay); "전송 실패: {}" on failure.
    boost::asio::awaitable<qz::Result<void, std::string>>
    send_bytes(std::span<const std::uint8_t> data) const;

private:
    std::variant<std::shared_ptr<DataChannel>, std::shared_ptr<detail::RelayOutSender>> to_;
};

// The receiving side of a link; one reader. Dropping it tells the relay reader to stop.
class LinkRx {
public:
    static LinkRx data_channel(std::unique_ptr<LinkEventSource> events);
    static LinkRx relay(std::shared_ptr<detail::RelayInbox> inbox);
    LinkRx(LinkRx&&) noexcept = default;
    LinkRx& operator=(LinkRx&&) noexcept;
    ~LinkRx();

    // The next event; nothing once the queue has ended.
    boost::asio::awaitable<std::optional<LinkEvent>> recv();

private:
    LinkRx() = default;
    void drop();
    std::unique_ptr<LinkEventSource> source_;
    std::shared_ptr<detail::RelayInbox> relay_;
};

} // namespace qz::client::p2p
