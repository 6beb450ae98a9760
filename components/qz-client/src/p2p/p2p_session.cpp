/*
 * Holds the WebRTC side of one transfer: the peer connection, remote candidates that came early,
 * and the progress last reported. PcHandler receives the connection's callbacks; it sends local
 * candidates straight out as signals and queues connection states and incoming channels for the
 * transfer's coroutine. build_pc has to run before set_remote can succeed, while candidates may be
 * added at any time and wait until a remote description is applied. Handler and session share a
 * flag for finished ICE gathering, made of two booleans under a mutex and a bell that wakes the
 * waiter.
 */
#include "qz/client/p2p/p2p_session.hpp"

#include "p2p/p2p_common.hpp"
#include "qz/client/texts.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel_error.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <mutex>

namespace qz::client::p2p {

namespace asio = boost::asio;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

constexpr auto kToken = asio::as_tuple(asio::use_awaitable);

using detail::log;

using detail::Bell;

} // namespace

namespace detail {

struct PcEventQueue : Inbox<PcEvent> {
    using Inbox::Inbox;
};

// The watched "ICE gathering complete" boolean of one peer connection. Its one writer is the
// connection's handler; `writer_alive` falls when the handler goes, which ends every wait.
struct GatheredFlag {
    // A flag made with writer = false is settled from the start, so waiting on it ends at once.
    // The session begins with such a flag, before it has a connection.
    GatheredFlag(const asio::any_io_executor& ex, bool writer)
        : bell(ex, 1), writer_alive(writer) {}
    std::mutex mutex;
    Bell bell;
    bool value = false;
    bool writer_alive;

    // Also called with false, for gathering states other than complete; the waiter then wakes,
    // finds nothing settled and waits on. The bell is rung after the lock is released, so the
    // woken side does not run into it.
    void set(bool v) {
        {
            std::lock_guard lock(mutex);
            value = v;
        }
        (void)bell.try_send(boost::system::error_code{});
    }
    void writer_gone() {
        {
            std::lock_guard lock(mutex);
            writer_alive = false;
        }
        (void)bell.try_send(boost::system::error_code{});
    }
    bool settled() {
        std::lock_guard lock(mutex);
        return value || !writer_alive;
    }
};

} // namespace detail

// ---------------------------------------------------------------------------------------------

PcHandler::PcHandler(std::shared_ptr<Inner> engine, std::weak_ptr<detail::PcEventQueue> events,
                     std::shared_ptr<detail::GatheredFlag> gathered, Uuid peer, Uuid transfer_id)
    : engine_(std::move(engine)), events_(std::move(events)), gathered_(std::move(gathered)),
      peer_(peer), transfer_id_(transfer_id) {}

// Lets local_sdp stop waiting when the connection has dropped its handler, instead of sitting out
// the whole of kGatherWait.
PcHandler::~PcHandler() {
    gathered_->writer_gone();
}

void PcHandler::on_data_channel(std::shared_ptr<rtc::DataChannel> channel) {
    // The queue is held weakly, so a callback that comes after the session has gone finds none and
    // the event is dropped.
    if (auto q = events_.lock())
        q->push(pc_event::DataChannel{std::move(channel)});
}

// Goes out as soon as it is found, without passing through the event queue, so candidates found
// after the description was sent still reach the peer.
void PcHandler::on_ice_candidate(rtc::IceCandidate candidate) {
    engine_->on_signal(
        OutgoingSignal{peer_, transfer_id_,
                       sig::Candidate{std::move(candidate.candidate), std::move(candidate.sdp_mid),
                                      candidate.sdp_mline_index}});
}

void PcHandler::on_connection_state_change(rtc::PeerConnectionState state) {
    if (auto q = events_.lock())
        q->push(pc_event::ConnectionState{state});
}

void PcHandler::on_ice_gathering_state_change(rtc::IceGatheringState state) {
    gathered_->set(state == rtc::IceGatheringState::complete);
}

// ---------------------------------------------------------------------------------------------

Session::Session(std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid peer, SessionRx messages,
                 PcFactory make_pc)
    : transfer_id_(transfer_id), peer_(peer), engine_(std::move(engine)),
      messages_(std::move(messages)), make_pc_(std::move(make_pc)),
      pc_events_(std::make_shared<detail::PcEventQueue>(engine_->executor())),
      gathered_(std::make_shared<detail::GatheredFlag>(engine_->executor(), false)) {}

Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

std::optional<PcEvent> Session::try_pc_event() {
    return pc_events_->try_pop();
}

asio::awaitable<void> Session::pc_event_ready() {
    co_await pc_events_->ready();
}

// A wake only says that something may be there, so the queue is tried before the first wait and
// again after each one.
asio::awaitable<PcEvent> Session::next_pc_event() {
    for (;;) {
        if (auto e = try_pc_event())
            co_return std::move(*e);
        co_await pc_event_ready();
    }
}

// Creates the peer connection from the engine's current settings. On failure it returns the text
// for the user and leaves pc_ as it was.
qz::Result<void, std::string> Session::build_pc() {
    const P2pConfig settings = engine_->config();

    // Each connection gets a fresh flag, this time with a writer. It has to be in place before the
    // handler is made, because the handler keeps the flag it is given.
    gathered_ = std::make_shared<detail::GatheredFlag>(engine_->executor(), true);
    auto handler = std::make_shared<PcHandler>(engine_, pc_events_, gathered_, peer_, transfer_id_);

    rtc::Config config;
    config.ice_servers = ice_servers(settings.ice_servers);
    config.udp_addrs = settings.udp_addrs;
    config.tcp_addrs = settings.tcp_addrs;
    config.host_pair_min_wait = kHostPairMinWait;

    // The handler is moved in and no reference stays here, so its lifetime is up to the
    // connection; its destructor is what ends the gathering wait.
    auto built = make_pc_(engine_->executor(), std::move(config), std::move(handler));
    if (!built)
        return qz::unexpected(std::string(texts::kRtcInitFailed) + built.error());
    pc_ = std::move(*built);
    return {};
}

// Waits until gathering has settled, but no longer than kGatherWait, and returns the local
// description as it then stands, or nullopt if there is none.
asio::awaitable<std::optional<std::string>> Session::local_sdp(const rtc::PeerConnection& pc) {
    auto flag = gathered_;
    const auto& clock = engine_->clock();
    // Fixed before the loop, so rings that do not settle the flag cannot extend the wait.
    const auto deadline = clock->now() + kGatherWait;
    while (!flag->settled()) {
        auto woke = co_await (flag->bell.async_receive(kToken) || clock->sleep_until(deadline));
        // Index 1 is the timer. Inside index 0, the tuple's first element is the bell's error
        // code, which is set when the bell was closed.
        if (woke.index() == 1 || std::get<0>(std::get<0>(woke)))
            break; // out of time, or the bell is gone: take the SDP as it stands
    }
    auto local = pc.local_description();
    if (!local)
        co_return std::nullopt;
    co_return std::move(local->sdp);
}

asio::awaitable<void> Session::apply(rtc::PeerConnection& pc, Candidate c) {
    rtc::IceCandidate ice{std::move(c.candidate), std::move(c.sdp_mid), c.sdp_mline_index,
                          std::nullopt, std::nullopt};
    auto added = co_await pc.add_ice_candidate(std::move(ice));
    // A refused candidate is not fatal, since another one may still connect the peers.
    if (!added)
        log().debug("ignoring bad ICE candidate error=\"{}\"", added.error());
}

asio::awaitable<qz::Result<void, Outcome>> Session::set_remote(rtc::SessionDescription remote) {
    // This own reference keeps the connection alive across the awaits below, even if close()
    // empties pc_ meanwhile.
    auto pc = pc_;
    if (!pc)
        co_return qz::unexpected(Outcome::failed(std::string(texts::kNoPeerConnection)));
    auto applied = co_await pc->set_remote_description(std::move(remote));
    if (!applied)
        co_return qz::unexpected(rtc_failure(std::move(applied.error())));
    // Raised only after success, so a refused description leaves the early candidates queued.
    remote_applied_ = true;
    // The list is emptied before the awaits, so a candidate queued during one of them cannot
    // disturb the vector being walked.
    auto pending = std::exchange(pending_candidates_, {});
    for (auto& c : pending)
        co_await apply(*pc, std::move(c));
    co_return qz::Result<void, Outcome>{};
}

asio::awaitable<void> Session::add_candidate(std::string candidate,
                                             std::optional<std::string> sdp_mid,
                                             std::optional<std::uint16_t> sdp_mline_index) {
    Candidate c{std::move(candidate), std::move(sdp_mid), sdp_mline_index};
    auto pc = pc_;
    // Candidates can overtake the description they belong to. They are kept in order of arrival,
    // and set_remote applies them in that order.
    if (!pc || !remote_applied_) {
        pending_candidates_.push_back(std::move(c));
        co_return;
    }
    co_await apply(*pc, std::move(c));
}

asio::awaitable<void> Session::close() {
    // pc_ is emptied before the wait, so a second close(), or code that checks for a connection in
    // the meantime, already finds none.
    if (auto pc = std::exchange(pc_, nullptr))
        co_await pc->close();
}

void Session::report_progress(std::uint64_t bytes) {
    // Drops only a repeat of the last value; keeping the count from falling is up to the caller,
    // as the sender's progress filter does.
    if (bytes == last_reported_)
        return;
    last_reported_ = bytes;
    engine_->on_event(transfer::Progress{transfer_id_, bytes, total_});
}

// Reports at most total_ - 1: of 1,000 bytes, 1,000 received is reported as 999. The test for a
// total of 0 keeps the unsigned subtraction from wrapping. The message to the sender carries the
// same capped value, and a failure to send it is ignored.
asio::awaitable<void> Session::report_received(std::uint64_t received,
                                               const std::optional<Link>& link, bool ack) {
    // The last byte is reported only once the file is stored.
    const std::uint64_t reportable = total_ == 0 ? 0 : std::min(received, total_ - 1);
    if (reportable <= last_reported_)
        co_return;
    last_reported_ = reportable;
    engine_->on_event(transfer::Progress{transfer_id_, reportable, total_});
    if (link && ack)
        (void)co_await link->send_control(control::Progress{reportable});
}

namespace {

// Hands the message to the link on its own task, so that a link that never takes it cannot
// hold the caller past its limit whether or not its send honours cancellation.
asio::awaitable<void> send_then_ring(Link link, Control message, std::shared_ptr<Bell> sent) {
    (void)co_await link.send_control(message);
    (void)sent->try_send(boost::system::error_code{});
}

} // namespace

// Tells the sender why receiving failed, waiting at most kReceiverErrorWait, and returns the text
// for the caller's own use. Without a link it returns the text at once.
asio::awaitable<std::string> Session::receiver_error(const std::optional<Link>& link,
                                                     std::string_view message) {
    std::string text(message);
    if (!link)
        co_return text;
    auto ex = co_await asio::this_coro::executor;
    auto sent = std::make_shared<Bell>(ex, 1);
    // The helper has its own copies of the link and the text and a share in the bell, so it can
    // carry on after this function has stopped waiting.
    asio::co_spawn(ex, send_then_ring(*link, control::Error{text}, sent), asio::detached);
    const auto& clock = engine_->clock();
    (void)co_await (sent->async_receive(kToken) ||
                    clock->sleep_until(clock->now() + kReceiverErrorWait));
    co_return text;
}

// The warm-up starts when the factory is made and not with the first connection. The closure holds
// on to its result for as long as the factory lives.
PcFactory default_pc_factory() {
    return [warm = rtc::warm_up()](boost::asio::any_io_executor ex, rtc::Config config,
                                   std::shared_ptr<rtc::Handler> handler) {
        (void)warm;
        return rtc::PeerConnection::create(std::move(ex), std::move(config), std::move(handler));
    };
}

} // namespace qz::client::p2p
