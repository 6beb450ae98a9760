#pragma once
// The peer-to-peer transfer engine: the registry of offered files, one table entry per running
// transfer, routing of incoming signals to their transfer, and the transfer events.
//
//   P2pEngine engine(rt.executor(), P2pConfig{}, on_signal, on_event, tasks);
//   engine.share(offer_id, file);                 // peers may now request it
//   engine.handle_signal(from, transfer_id, sig); // every "signal" the desktop does not take
//   auto id = engine.receive(owner, p2p_file, destination);
//   engine.shutdown();                            // end of the session
//
// The engine touches neither the network nor the disk: the sending and receiving tasks it
// starts (through `TransferTasks`) do, and report back through `Inner`. Every operation is
// synchronous, safe from any thread, and never calls a callback while holding a lock, so
// callbacks may call back into the engine.

#include "qz/client/api.hpp"
#include "qz/client/clock.hpp"
#include "qz/client/p2p/p2p_offers.hpp"
#include "qz/client/p2p/rtc.hpp"
#include "qz/protocol/api_responses.hpp"
#include "qz/protocol/gateway_signal.hpp"
#include "qz/protocol/models/attachment.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/transfer.hpp"
#include "qz/protocol/uuid.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace qz::client::p2p {

using client::RelayEndpoint;
using protocol::P2pFile;
using protocol::api::ClientConfig;
using protocol::api::IceServer;
using protocol::api::P2pRelay;
using protocol::gateway::RtcSignal;
using protocol::transfer::TransferDirection;
using protocol::transfer::TransferEvent;

// Sending transfers admitted at once; further requests are answered "busy".
inline constexpr std::size_t kMaxSends = 8;

// The engine settings; every transfer copies them when it starts.
struct P2pConfig {
    std::optional<std::uint64_t> relay_max_bytes;    // largest file for the relay; none: no limit
    std::vector<std::string> udp_addrs{"0.0.0.0:0"}; // local UDP binds of the WebRTC stack
    std::vector<std::string> tcp_addrs{"0.0.0.0:0"}; // local TCP listeners of the WebRTC stack
    std::vector<IceServer> ice_servers;
    std::optional<RelayEndpoint> relay; // none: the relay cannot be used
    std::chrono::nanoseconds direct_timeout = std::chrono::seconds(8);
    P2pRelay relay_policy = P2pRelay::auto_;
};

// Whether a file of `size` bytes may travel through the relay under `config`: the policy is not
// "off", a relay is known and the file is within its limit. Both sides decide their route by it.
inline bool relay_usable(const P2pConfig& config, std::uint64_t size) {
    return config.relay_policy != P2pRelay::off && config.relay &&
           !(config.relay_max_bytes && size > *config.relay_max_bytes);
}

// A message into a running transfer.
namespace session_msg {
struct Signal {
    RtcSignal signal; // sent by the transfer's peer
};
struct Cancel {};
} // namespace session_msg
using SessionMsg = std::variant<session_msg::Signal, session_msg::Cancel>;

// A signalling record for a peer, sent through the signal callback.
struct OutgoingSignal {
    Uuid to;
    Uuid transfer_id;
    RtcSignal signal;

    bool operator==(const OutgoingSignal&) const = default;
};

// How a transfer, or one of its steps, ended.
struct Outcome {
    enum class Kind { done, cancelled, failed };
    Kind kind = Kind::done;
    std::string message; // failed: the text shown to the user

    static Outcome done() { return {Kind::done, {}}; }
    static Outcome cancelled() { return {Kind::cancelled, {}}; }
    static Outcome failed(std::string message) { return {Kind::failed, std::move(message)}; }

    bool operator==(const Outcome&) const = default;
};

// One transfer's message queue: unbounded, any number of senders, one receiver (the transfer
// task). The receiver sees the queue closed once every sender is gone and what they queued has
// been read; once the receiver is gone, sending fails and the message is dropped.
namespace detail {
struct SessionQueue;
struct SessionSenders;
} // namespace detail

class SessionRx;

class SessionTx {
public:
    // Queues without waiting; false when the receiving end is gone.
    bool send(SessionMsg msg) const;

private:
    friend std::pair<SessionTx, SessionRx>
    make_session_queue(const boost::asio::any_io_executor& executor);
    explicit SessionTx(std::shared_ptr<detail::SessionSenders> senders)
        : senders_(std::move(senders)) {}
    std::shared_ptr<detail::SessionSenders> senders_;
};

// The receiving end. Not for use from two coroutines at once.
//
// To race the queue against a timer or another queue, race `ready()` (which takes nothing) and
// take the message with `try_recv()` afterwards: a `recv()` that loses a race may already have
// taken a message, which is then gone.
class SessionRx {
public:
    SessionRx(SessionRx&&) noexcept;
    SessionRx& operator=(SessionRx&&) noexcept;
    SessionRx(const SessionRx&) = delete;
    SessionRx& operator=(const SessionRx&) = delete;
    ~SessionRx();

    // The next message, or none once the queue is closed.
    boost::asio::awaitable<std::optional<SessionMsg>> recv();
    // Returns once a message is waiting or the queue is closed. Cancellable (per-operation
    // cancellation, as `||` does): a cancelled wait throws and takes nothing.
    boost::asio::awaitable<void> ready();
    // A message already queued, without waiting; none when the queue is empty or closed.
    std::optional<SessionMsg> try_recv();
    // Whether the queue was found closed and empty by `recv` or `try_recv`.
    bool closed() const { return closed_; }

private:
    friend std::pair<SessionTx, SessionRx>
    make_session_queue(const boost::asio::any_io_executor& executor);
    explicit SessionRx(std::shared_ptr<detail::SessionQueue> queue) : queue_(std::move(queue)) {}
    void release();
    std::shared_ptr<detail::SessionQueue> queue_;
    bool closed_ = false;
};

// Both ends of a new queue; `executor` runs the completions of waits that have none of their own.
std::pair<SessionTx, SessionRx> make_session_queue(const boost::asio::any_io_executor& executor);

// One running transfer, keyed by its transfer id.
struct SessionEntry {
    SessionTx tx;
    Uuid peer;     // user id of the other client
    Uuid offer_id; // the offer being transferred
    TransferDirection direction = TransferDirection::send;
};

// The receiving side's last step after the file is stored under its name: success or a text.
using Finalize = std::function<boost::asio::awaitable<Result<void, std::string>>()>;

class Inner;

// Starters of the transfer tasks. Each must start its task detached and return at once; the
// task ends through `Inner::finish` (or, for a send whose file check fails, by
// `Inner::remove_session`). Called without any engine lock held.
struct TransferTasks {
    using Send = std::function<void(std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid peer,
                                    Uuid offer_id, SharedFile file, SessionRx messages)>;
    using Receive = std::function<void(std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid owner,
                                       P2pFile file, std::filesystem::path destination,
                                       SessionRx messages, Finalize finalize)>;
    Send send;
    Receive receive;
};

using SignalCallback = std::function<void(OutgoingSignal)>;
using EventCallback = std::function<void(TransferEvent)>;

// The engine state shared by the engine handles and every transfer task. Three independent
// locks guard the settings, the offer registry and the session table; none is held across a
// callback, and never two at once.
class Inner {
public:
    Inner(boost::asio::any_io_executor executor, P2pConfig config, SignalCallback on_signal,
          EventCallback on_event, TransferTasks tasks, std::shared_ptr<Clock> clock);

    // A copy of the current settings.
    P2pConfig config() const;
    // The two callbacks, called synchronously on the caller's thread.
    void on_signal(OutgoingSignal signal) const;
    void on_event(TransferEvent event) const;

    // A task has ended: drops its entry (if any) and emits its one terminal event.
    void finish(const Uuid& transfer_id, Outcome outcome);
    // Drops the entry without any event (a send whose file check failed); true when it was there.
    bool remove_session(const Uuid& transfer_id);

    // The shared runtime the engine and its transfers run on.
    const boost::asio::any_io_executor& executor() const { return executor_; }
    // Every wait of every transfer runs on this clock.
    const std::shared_ptr<Clock>& clock() const { return clock_; }

private:
    friend class P2pEngine;

    boost::asio::any_io_executor executor_; // runs the message queues' completions
    mutable std::mutex config_mutex_;
    P2pConfig config_;
    SignalCallback on_signal_;
    EventCallback on_event_;
    mutable std::mutex shared_mutex_;
    std::unordered_map<Uuid, SharedFile> shared_;
    mutable std::mutex sessions_mutex_;
    std::unordered_map<Uuid, SessionEntry> sessions_;
    bool shut_down_ = false; // under sessions_mutex_: receptions start no task any more
    TransferTasks tasks_;
    std::shared_ptr<Clock> clock_;
};

// Text of the failure when a reception is started on an engine without a receiving task.
inline constexpr std::string_view kNoReceivingTask = "internal: no receiving task";

// A handle to one engine state; copies share it.
class P2pEngine {
public:
    // An empty registry and session table. Without a send starter every request is answered
    // "reject" "unavailable"; without a receive starter a reception fails at once.
    P2pEngine(boost::asio::any_io_executor executor, P2pConfig config, SignalCallback on_signal,
              EventCallback on_event, TransferTasks tasks = {},
              std::shared_ptr<Clock> clock = steady_clock());

    void set_relay_endpoint(std::optional<RelayEndpoint> relay);
    // ICE servers, relay policy and relay size limit from the server's configuration.
    void apply_client_config(const ClientConfig& config);

    // Registers (or replaces) an offer; neither the path nor the size is looked at.
    void share(const Uuid& offer_id, SharedFile file);
    // Withdraws an offer and cancels its running sends; true when it was registered.
    bool unshare(const Uuid& offer_id);
    OfferList shared() const;
    bool is_shared(const Uuid& offer_id) const;
    bool is_sending(const Uuid& offer_id) const;

    // Registers a reception of `owner`'s offer, emits "started" and starts the receiving task;
    // the new transfer id. When no task can start, the reception ends at once and its partial
    // file (`files::part_path(destination)`) is deleted.
    Uuid receive(const Uuid& owner, const P2pFile& file, std::filesystem::path destination);
    // True when the cancel request reached a running transfer.
    bool cancel(const Uuid& transfer_id);
    // A signal from `from` for `transfer_id`: a "request" may start a send, anything else goes
    // to the transfer when `from` is its peer, or is dropped.
    void handle_signal(const Uuid& from, const Uuid& transfer_id, RtcSignal signal);
    // Empties the registry and asks every running transfer to stop; a reception registered
    // afterwards ends at once as cancelled.
    void shutdown();

    const std::shared_ptr<Inner>& inner() const { return inner_; }

private:
    std::shared_ptr<Inner> inner_;
};

// The WebRTC stack's ICE servers for the server's list, in order; an absent username or
// credential becomes empty.
std::vector<rtc::IceServer> ice_servers(const std::vector<IceServer>& servers);

} // namespace qz::client::p2p
