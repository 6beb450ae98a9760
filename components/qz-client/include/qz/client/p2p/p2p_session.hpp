#pragma once
// One transfer's session: its identity, its message queue from the engine, and its WebRTC peer
// connection with the handler that turns the stack's callbacks into queue items, the buffering
// of remote candidates until a remote description exists, and closing. It also reports byte
// progress and offers the receiving side its two small steps.
//
//     Session s(engine, transfer_id, peer, std::move(rx));
//     if (auto built = s.build_pc(); !built) ...            // "WebRTC 초기화 실패: ..."
//     auto dc = s.pc()->create_data_channel("qz-file");
//     co_await s.pc()->set_local_description(*co_await s.pc()->create_offer());
//     auto sdp = co_await s.local_sdp(*s.pc());             // after ICE gathering, or 300 ms
//     ... co_await s.set_remote(answer); co_await s.add_candidate(...); ...
//     co_await s.close();
//
// A session belongs to one task and is not shared; the handler runs on the stack's side and
// never waits. Locally gathered candidates leave through the engine's signal callback by
// themselves; offers and answers are sent by the tasks.

#include "qz/client/p2p/p2p.hpp"
#include "qz/client/p2p/p2p_link.hpp"
#include "qz/client/p2p/rtc.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/uuid.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qz::client::p2p {

// Minimum wait before the stack may accept a host candidate pair, so that a server-reflexive
// or relayed pair found shortly after still gets a chance.
inline constexpr std::chrono::nanoseconds kHostPairMinWait = std::chrono::milliseconds(200);
// Longest wait for ICE gathering before the local SDP is taken as it stands; later candidates
// still reach the peer as "candidate" signals.
inline constexpr std::chrono::milliseconds kGatherWait{300};
// Longest wait for the receiver's "error" message to be handed to the link; the transfer fails
// with the same text whether or not it went out.
inline constexpr std::chrono::milliseconds kReceiverErrorWait{2000};

// An item of the session's peer-connection event queue.
namespace pc_event {
// A data channel the remote peer opened on this connection.
struct DataChannel {
    std::shared_ptr<rtc::DataChannel> channel;
};
// The connection's new overall state.
struct ConnectionState {
    rtc::PeerConnectionState state = rtc::PeerConnectionState::unspecified;
};
} // namespace pc_event
using PcEvent = std::variant<pc_event::DataChannel, pc_event::ConnectionState>;

// A failure of the WebRTC stack as a transfer's outcome: failed, with the stack's text.
inline Outcome rtc_failure(std::string error) {
    return Outcome::failed(std::move(error));
}

// Builds a peer connection; `rtc::PeerConnection::create` in the program, a fake in tests.
using PcFactory = std::function<qz::Result<std::shared_ptr<rtc::PeerConnection>, std::string>(
    boost::asio::any_io_executor, rtc::Config, std::shared_ptr<rtc::Handler>)>;

// The WebRTC stack's own factory.
PcFactory default_pc_factory();

namespace detail {
struct PcEventQueue;
struct GatheredFlag;
} // namespace detail

// What the stack calls back on one peer connection; shared with the stack for the connection's
// life. Holds only a weak hold on the session's event queue, so that events for a session that
// has gone are dropped.
class PcHandler : public rtc::Handler {
public:
    PcHandler(std::shared_ptr<Inner> engine, std::weak_ptr<detail::PcEventQueue> events,
              std::shared_ptr<detail::GatheredFlag> gathered, Uuid peer, Uuid transfer_id);
    ~PcHandler() override;
    PcHandler(const PcHandler&) = delete;
    PcHandler& operator=(const PcHandler&) = delete;

    void on_data_channel(std::shared_ptr<rtc::DataChannel> channel) override;
    // Signals the candidate to the peer as "candidate"; username fragment and URL stay here.
    void on_ice_candidate(rtc::IceCandidate candidate) override;
    void on_connection_state_change(rtc::PeerConnectionState state) override;
    // The gathered flag is true exactly while the state is complete.
    void on_ice_gathering_state_change(rtc::IceGatheringState state) override;

private:
    std::shared_ptr<Inner> engine_;
    std::weak_ptr<detail::PcEventQueue> events_;
    std::shared_ptr<detail::GatheredFlag> gathered_; // this handler is its only writer
    Uuid peer_;
    Uuid transfer_id_;
};

class Session {
public:
    // No peer connection yet; waiting for gathering returns at once until one is built.
    Session(std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid peer, SessionRx messages,
            PcFactory make_pc = default_pc_factory());
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Uuid& transfer_id() const { return transfer_id_; }
    const Uuid& peer() const { return peer_; }
    const std::shared_ptr<Inner>& engine() const { return engine_; }
    SessionRx& messages() { return messages_; }

    // The peer-connection events, raced like the message queue: `pc_event_ready` takes
    // nothing (cancellable; throws when cancelled), `try_pc_event` takes one if queued.
    boost::asio::awaitable<void> pc_event_ready();
    std::optional<PcEvent> try_pc_event();
    boost::asio::awaitable<PcEvent> next_pc_event();

    // Builds a new peer connection from a copy of the engine settings, replacing (without
    // closing) any earlier one; "WebRTC 초기화 실패: {}" when the stack cannot.
    qz::Result<void, std::string> build_pc();
    // The current peer connection, if any.
    const std::shared_ptr<rtc::PeerConnection>& pc() const { return pc_; }

    // Waits up to kGatherWait for ICE gathering, then the local description's SDP, if any.
    boost::asio::awaitable<std::optional<std::string>> local_sdp(const rtc::PeerConnection& pc);
    // Applies the peer's offer or answer, then every buffered candidate in arrival order;
    // failed with the stack's text when the description is refused (nothing else changes).
    // From a coroutine pass a named value: g++ 12 destroys aggregate temporaries of a co_await
    // twice.
    boost::asio::awaitable<qz::Result<void, Outcome>> set_remote(rtc::SessionDescription remote);
    // Adds a remote candidate, or buffers it until a remote description has been applied. A
    // candidate the stack refuses is logged and skipped.
    boost::asio::awaitable<void> add_candidate(std::string candidate,
                                               std::optional<std::string> sdp_mid,
                                               std::optional<std::uint16_t> sdp_mline_index);
    // Closes the peer connection and waits for it; a second call does nothing.
    boost::asio::awaitable<void> close();
    bool remote_applied() const { return remote_applied_; }

    // A "progress" event for `bytes` unless it is the count reported last.
    void report_progress(std::uint64_t bytes);
    // The receiving side's report: at most total - 1 bytes, only when more than reported last;
    // also sent to the sender as "progress" when it asked for acknowledgements.
    boost::asio::awaitable<void> report_received(std::uint64_t received,
                                                 const std::optional<Link>& link, bool ack);
    // Sends the sender "error" with `message` over the link, if any, giving it at most
    // kReceiverErrorWait; returns the text for the transfer's failure.
    boost::asio::awaitable<std::string> receiver_error(const std::optional<Link>& link,
                                                       std::string_view message);

    std::uint64_t total() const { return total_; }
    void set_total(std::uint64_t total) { total_ = total; }
    std::uint64_t last_reported() const { return last_reported_; }
    void set_last_reported(std::uint64_t bytes) { last_reported_ = bytes; }

    // The receiving side's last step after the file is stored.
    void set_finisher(Finalize finisher) { finisher_ = std::move(finisher); }
    std::optional<Finalize> take_finisher() { return std::exchange(finisher_, std::nullopt); }
    // Why the relay cannot be used, as shown to the user.
    const std::string& relay_explanation() const { return relay_explanation_; }
    void set_relay_explanation(std::string text) { relay_explanation_ = std::move(text); }

private:
    struct Candidate {
        std::string candidate;
        std::optional<std::string> sdp_mid;
        std::optional<std::uint16_t> sdp_mline_index;
    };
    static boost::asio::awaitable<void> apply(rtc::PeerConnection& pc, Candidate c);

    Uuid transfer_id_;
    Uuid peer_;
    std::shared_ptr<Inner> engine_;
    SessionRx messages_;
    PcFactory make_pc_;
    std::shared_ptr<detail::PcEventQueue> pc_events_;
    std::shared_ptr<detail::GatheredFlag> gathered_;
    std::vector<Candidate> pending_candidates_;
    bool remote_applied_ = false;
    std::shared_ptr<rtc::PeerConnection> pc_;
    std::optional<Finalize> finisher_;
    std::string relay_explanation_;
    std::uint64_t last_reported_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace qz::client::p2p
