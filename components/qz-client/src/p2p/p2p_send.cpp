/*
 * Sends one file to a peer over a WebRTC data channel or a relay link. A task on a strand of its
 * own builds a Session and a Sender, which checks the file, picks a route, runs a link attempt and
 * may change once from the direct link to the relay. During an attempt, helper tasks push link
 * events and the writer's result into inboxes, and send_over takes them one at a time along with
 * signals, connection events and a clock tick. Each reaction returns nothing to carry on, an
 * Outcome to finish, or a Switch to move to the relay. The writer runs on a second strand and
 * tells the loop how far it is through an atomic byte count.
 */
#include "qz/client/p2p/p2p_send.hpp"

#include "p2p/p2p_common.hpp"
#include "qz/client/p2p/p2p_crypto.hpp"
#include "qz/client/p2p/p2p_relay.hpp"
#include "qz/client/texts.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <system_error>
#include <variant>

namespace qz::client::p2p {

namespace asio = boost::asio;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;
using namespace boost::asio::experimental::awaitable_operators;
using TimePoint = Clock::time_point;
using protocol::gateway::RejectReason;

namespace {

// Makes an awaited receive return its error code in a tuple instead of throwing, so a waiting loop
// can end on a closed bell with a plain check.
constexpr auto kToken = asio::as_tuple(asio::use_awaitable);

// The sending side's user texts; the placeholders take the stack's or the system's text.
constexpr std::string_view kOfferFailed = "SDP offer 생성 실패";
constexpr std::string_view kBadAnswer = "잘못된 SDP answer: ";
constexpr std::string_view kNoConnection = "받는 사람과 연결하지 못했습니다.";
constexpr std::string_view kNoConnectionTimeout = "받는 사람과 연결하지 못했습니다 (시간 초과).";
constexpr std::string_view kRelayPeerFailed = "받는 사람이 서버 중계에 연결하지 못했습니다.";
constexpr std::string_view kRelayPeerAbsent = "받는 사람이 서버 중계에 연결하지 않았습니다.";
using texts::kLinkLost;
using texts::kStalled;
constexpr std::string_view kReceiverError = "받는 쪽 오류: ";
constexpr std::string_view kCannotOpen = "파일을 열 수 없습니다: ";
constexpr std::string_view kReadFailed = "파일 읽기 실패: ";
constexpr std::string_view kFileChanged = "공유 이후 파일이 변경되었습니다.";
constexpr std::string_view kRelayTwice = "internal: relay requested twice";

constexpr std::string_view kChannelLabel = "qz-file";

using detail::log;

using detail::text_of;

// Rings at most once until heard; closing it wakes every waiter for good.
using detail::Bell;

using detail::Inbox;

// Waits until the bell is closed (or cancelled); used to stop helper tasks from outside.
asio::awaitable<void> until_closed(std::shared_ptr<Bell> bell) {
    for (;;) {
        // A ring is consumed and ignored; the loop ends when the receive reports an error, as it
        // does once the bell is closed.
        auto [ec] = co_await bell->async_receive(kToken);
        if (ec)
            co_return;
    }
}

// Never completes unless cancelled: stands in for a source that is no longer listened to.
asio::awaitable<void> never(std::shared_ptr<Bell> bell) {
    auto [ec] = co_await bell->async_receive(kToken);
    // Throws even after a ring. In a race built with || an exception does not win while another
    // branch can still finish, but a normal return would end the race.
    throw boost::system::system_error(ec ? ec : asio::error::operation_aborted);
}

// Closes the bell when the scope ends, however it ends.
struct CloseOnExit {
    // Shared, so a helper task still winding down after the scope has ended holds a valid bell.
    std::shared_ptr<Bell> bell;
    ~CloseOnExit() { bell->close(); }
};

// The link events of one attempt, moved into a queue that can be raced.
asio::awaitable<void> forward_link(LinkRx rx, std::shared_ptr<Inbox<LinkEvent>> inbox,
                                   std::shared_ptr<Bell> stop) {
    for (;;) {
        // Index 1 means stop was closed first. Index 0 holds an event, or nullopt when the source
        // has no more.
        auto got = co_await (rx.recv() || until_closed(stop));
        if (got.index() == 1)
            break;
        auto& event = std::get<0>(got);
        if (!event)
            break;
        inbox->push(std::move(*event));
    }
    // Marks the queue as ended, which send_over treats as a closed link if no closed event came
    // before.
    inbox->close();
}

// The receiving end of a pump: dropping it stops the pump task.
class PumpSource : public LinkEventSource {
public:
    PumpSource(std::shared_ptr<Inbox<LinkEvent>> inbox, std::shared_ptr<Bell> stop)
        : inbox_(std::move(inbox)), stop_(std::move(stop)) {}
    ~PumpSource() override { stop_->close(); }
    PumpSource(const PumpSource&) = delete;
    PumpSource& operator=(const PumpSource&) = delete;

    asio::awaitable<std::optional<LinkEvent>> next() override {
        // Queued events are handed out before the end is looked at, so events that came ahead of a
        // close are not lost. The wait delivers no event itself, hence the new look at the queue
        // after each wake.
        for (;;) {
            if (auto event = inbox_->try_pop())
                co_return std::move(*event);
            if (inbox_->ended())
                co_return std::nullopt;
            co_await inbox_->ready();
        }
    }

private:
    std::shared_ptr<Inbox<LinkEvent>> inbox_;
    std::shared_ptr<Bell> stop_;
};

// Moves the channel's events into the inbox until the source ends or stop is closed. When the
// source ends by itself, or was null to begin with, a final closed event is pushed so the reader
// learns of the loss.
asio::awaitable<void> run_pump(std::shared_ptr<rtc::DataChannel> channel,
                               std::shared_ptr<Inbox<LinkEvent>> inbox,
                               std::shared_ptr<Bell> stop) {
    auto source = channel->events();
    while (source) {
        auto got = co_await (source->next() || until_closed(stop));
        if (got.index() == 1) {
            co_return; // the receiver has gone; the channel goes with this frame
        }
        auto& event = std::get<0>(got);
        if (!event)
            break;
        inbox->push(std::move(*event));
    }
    inbox->push(LinkEvent::closed());
    inbox->close();
}

// Whether the shared file is still the regular file of the offered length.
bool file_qualifies(const std::filesystem::path& path, std::uint64_t size) {
    // The error_code overloads keep a missing or unreadable path from throwing; such a path just
    // does not qualify. status() follows symbolic links, so a link to a regular file of the right
    // length passes.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return false;
    const auto length = std::filesystem::file_size(path, ec);
    return !ec && length == size;
}

// Coroutine form of the check, so that check_file can spawn it on another executor. The path is
// taken by value because the frame needs its own copy there.
asio::awaitable<bool> check_file_task(std::filesystem::path path, std::uint64_t size) {
    co_return file_qualifies(path, size);
}

// The stack parses the description only when it is applied and then gives no parse-specific
// text, so the answer's basic shape is checked here first.
std::optional<std::string> answer_syntax_error(std::string_view sdp) {
    // Text beginning "v=0" passes, while empty text or text with a leading space is refused.
    if (!sdp.starts_with("v="))
        return std::string("SDP must begin with a version line");
    return std::nullopt;
}

std::string system_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// unique_ptr calls its deleter for a non-null pointer only, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A request to continue over the relay; `tell_peer`: the peer has not asked for it itself.
struct Switch {
    bool tell_peer = false;
};
using Attempt = std::variant<Outcome, Switch>;

// One sending transfer's steps over its session.
class Sender {
public:
    // Keeps a reference to the session, which must outlive the sender; handle_request declares the
    // two in that order.
    Sender(Session& session, SharedFile file, const SendLimits& limits)
        : s_(session), file_(std::move(file)), limits_(limits), clock_(session.engine()->clock()) {}

    // Runs the transfer from the file check to its outcome. nullopt means the file did not
    // qualify: the peer has been sent a reject, no Started event was raised, and the caller
    // removes the session without reporting an outcome.
    asio::awaitable<std::optional<Outcome>>
    run(const Uuid& offer_id, const std::optional<asio::any_io_executor>& blocking) {
        const bool ok = co_await check_file(blocking);
        if (!ok) {
            signal(sig::Reject{RejectReason::unavailable});
            co_return std::nullopt;
        }
        // Must be set before sending starts, because the progress filter, the check of the
        // receiver's Ok and the final report all use the session's total.
        s_.set_total(file_.size);
        transfer::Started started{s_.transfer_id(),
                                  transfer::TransferMode::p2p,
                                  TransferDirection::send,
                                  file_.filename,
                                  file_.size,
                                  s_.peer(),
                                  offer_id};
        s_.engine()->on_event(std::move(started));

        Outcome outcome = co_await send_inner();
        if (outcome.kind == Outcome::Kind::cancelled)
            signal(sig::Cancel{});
        // After a move to the relay the connection is already closed, and this second close()
        // finds nothing to do.
        co_await s_.close();
        co_return outcome;
    }

private:
    void signal(RtcSignal signal) const {
        s_.engine()->on_signal(OutgoingSignal{s_.peer(), s_.transfer_id(), std::move(signal)});
    }
    void event(TransferEvent e) const { s_.engine()->on_event(std::move(e)); }

    // Without a blocking executor the file is checked right here on the transfer's strand. With
    // one, the check runs there while this coroutine is suspended, and other work on the strand
    // can go on.
    asio::awaitable<bool> check_file(const std::optional<asio::any_io_executor>& blocking) {
        if (!blocking)
            co_return file_qualifies(file_.path, file_.size);
        auto check = check_file_task(file_.path, file_.size);
        co_return co_await asio::co_spawn(*blocking, std::move(check), asio::use_awaitable);
    }

    asio::awaitable<Outcome> send_inner() {
        // One copy of the settings serves the route plan and a later relay attempt, so both go by
        // the same values.
        const P2pConfig config = s_.engine()->config();
        const RoutePlan plan = route_plan(config, file_.size);
        if (plan == RoutePlan::relay_only) {
            // No offer goes out on this route, so this signal is what tells the peer to use the
            // relay.
            signal(sig::Relay{});
            co_return co_await send_relayed(config);
        }
        const bool fallback = plan == RoutePlan::direct_then_relay;

        std::shared_ptr<rtc::DataChannel> channel;
        auto setup_error = co_await set_up_direct(channel);
        if (setup_error) {
            // A failed setup ends the transfer only if no relay may follow. With a fallback the
            // peer is asked to change over, because it has not asked for that itself.
            if (fallback) {
                Switch to_relay{true};
                co_return co_await switch_to_relay(config, to_relay);
            }
            signal(sig::Reject{RejectReason::no_connection});
            co_return Outcome::failed(std::move(*setup_error));
        }

        // With a fallback, the direct link gets direct_timeout plus fallback_extra: if these were
        // 10 s and 2 s, the switch would fall due after 12 s. Without one it gets the whole of
        // link_wait.
        const auto wait = fallback ? std::chrono::duration_cast<Clock::duration>(
                                         config.direct_timeout + limits_.fallback_extra)
                                   : std::chrono::duration_cast<Clock::duration>(limits_.link_wait);
        // Counted from after the offer was sent, so time spent gathering candidates in
        // set_up_direct does not shorten the wait.
        const auto deadline = clock_->now() + wait;
        auto ex = co_await asio::this_coro::executor;
        LinkRx events = pump(ex, channel);
        Link link = Link::data_channel(channel);
        // This frame lives on through the attempt and a possible relay transfer, so it gives up
        // its own reference instead of keeping the channel alive that long.
        channel.reset();
        Attempt attempt =
            co_await send_over(std::move(link), std::move(events), false, deadline, fallback);
        if (auto* to_relay = std::get_if<Switch>(&attempt))
            co_return co_await switch_to_relay(config, *to_relay);
        co_return std::get<Outcome>(std::move(attempt));
    }

    // The peer connection with its data channel and the offer sent; the failing step's text.
    asio::awaitable<std::optional<std::string>>
    set_up_direct(std::shared_ptr<rtc::DataChannel>& channel) {
        if (auto built = s_.build_pc(); !built)
            co_return std::move(built.error());
        auto pc = s_.pc();
        const rtc::DataChannelInit reliable_ordered{};
        // Must come before create_offer: an offer describes what the connection holds at that
        // moment, and without a channel it would have no data section to negotiate.
        auto created = pc->create_data_channel(std::string(kChannelLabel), reliable_ordered);
        if (!created)
            co_return std::move(created.error());
        channel = std::move(*created);
        auto offer = co_await pc->create_offer();
        if (!offer)
            co_return std::move(offer.error());
        auto description = std::move(*offer);
        auto set = co_await pc->set_local_description(std::move(description));
        if (!set)
            co_return std::move(set.error());
        // The description is read back from the connection after a wait for gathering, so it can
        // carry the local candidates found by then, which the text from create_offer lacks.
        auto sdp = co_await s_.local_sdp(*pc);
        if (!sdp)
            co_return std::string(kOfferFailed);
        signal(sig::Offer{std::move(*sdp)});
        co_return std::nullopt;
    }

    asio::awaitable<Outcome> switch_to_relay(const P2pConfig& config, Switch to_relay) {
        if (to_relay.tell_peer)
            signal(sig::Relay{});
        // Closing empties the session's connection. During the relay attempt a late answer or a
        // late failed state from the direct link then finds no connection, and the reactions drop
        // it.
        co_await s_.close();
        co_return co_await send_relayed(config);
    }

    asio::awaitable<Outcome> send_relayed(const P2pConfig& config) {
        // A direct attempt may already have reported bytes, but the relay sends the file from its
        // start. If 3,000 stayed as the last report, on_link_event would ignore the relay's
        // progress until it passed 3,000.
        if (s_.last_reported() != 0) {
            s_.set_last_reported(0);
            event(transfer::Progress{s_.transfer_id(), 0, s_.total()});
        }
        if (!config.relay)
            co_return Outcome::failed(std::string(texts::kRelayOff)); // both plans rule this out
        auto endpoint = *config.relay;
        auto relay =
            co_await connect_relay(std::move(endpoint), s_.transfer_id(), "sender", clock_);
        if (!relay)
            co_return Outcome::failed(std::move(relay.error()));
        // The wait for the receiver starts afresh here, once this side's relay connection is up.
        const auto deadline =
            clock_->now() + std::chrono::duration_cast<Clock::duration>(limits_.link_wait);
        Attempt attempt = co_await send_over(std::move(relay->link), std::move(relay->events), true,
                                             deadline, false);
        // The attempt ran with fallback off, and no reaction returns a Switch then. The check
        // keeps the access below from meeting the wrong alternative.
        if (std::holds_alternative<Switch>(attempt))
            co_return Outcome::failed(std::string(kRelayTwice));
        co_return std::get<Outcome>(std::move(attempt));
    }

    // The state of one link attempt between its reactions.
    struct Attempting {
        Link link;
        bool relay = false;
        // Whether the attempt may still end in a Switch. It also picks the grace period that
        // applies after a loss.
        bool fallback = false;
        // Limits the wait for the link to open; it plays no part once the writer has started or
        // the link is lost.
        TimePoint deadline;
        std::shared_ptr<Inbox<LinkEvent>> link_events;
        // Falls when the link closes. An ended inbox would otherwise count as an event on each
        // pass, and the loop would spin without ever waiting.
        bool listening = true;
        std::shared_ptr<Inbox<WriteResult>> results;
        // Bytes the link has accepted from the writer, starting at 0 in each attempt. It is
        // written on the writer's strand and read on the transfer's as a bare number that guards
        // no other data, hence the relaxed order.
        std::shared_ptr<std::atomic<std::uint64_t>> sent;
        std::shared_ptr<SendWindow> window; // data channel only: the relay's queues pace it
        std::shared_ptr<Bell> stop;
        bool writer_started = false;
        // Set when the writer has handed over the closing Done message. Success needs this and
        // peer_confirmed together.
        bool writer_finished = false;
        bool peer_confirmed = false;
        // Time of the first sign of loss. Later signs leave it alone, so they cannot lengthen the
        // grace period.
        std::optional<TimePoint> lost_at;
        std::uint64_t last_counter = 0;
        // Moved on when a tick sees the byte count change or an accepted progress message arrives;
        // the stall check measures from here.
        TimePoint last_activity;
        TimePoint next_tick;
    };

    // Runs one link attempt to its end. A pass takes one ready event, reacts to it and checks for
    // the end; the loop waits only after a pass that found nothing ready.
    asio::awaitable<Attempt> send_over(Link link, LinkRx events, bool relay, TimePoint deadline,
                                       bool fallback) {
        auto ex = co_await asio::this_coro::executor;
        Attempting a{std::move(link),
                     relay,
                     fallback,
                     deadline,
                     std::make_shared<Inbox<LinkEvent>>(ex),
                     true,
                     std::make_shared<Inbox<WriteResult>>(ex),
                     std::make_shared<std::atomic<std::uint64_t>>(0),
                     relay ? nullptr : std::make_shared<SendWindow>(ex, limits_.unacked_window),
                     std::make_shared<Bell>(ex, 1),
                     false,
                     false,
                     false,
                     std::nullopt,
                     0,
                     clock_->now(),
                     clock_->now()};
        // Ends the link forwarder and aborts the writer whenever this attempt ends.
        const CloseOnExit stop_helpers{a.stop};
        asio::co_spawn(ex, forward_link(std::move(events), a.link_events, a.stop), asio::detached);

        // Neither rung nor closed; it just gives never() something to wait on.
        auto idle = std::make_shared<Bell>(ex, 1);
        for (;;) {
            std::optional<Attempt> end;
            bool reacted = false;
            // Several sources may be ready at once; start at a random one so none starves.
            const unsigned first = detail::rng()() % 5;
            // With first = 3 the order is 3, 4, 0, 1, 2, and the scan stops at the first source
            // that had something.
            for (unsigned k = 0; k < 5 && !reacted; ++k) {
                switch ((first + k) % 5) {
                case 0:
                    // Messages still queued are handled before closed() is looked at. A closed
                    // queue with nothing left counts as a cancel.
                    if (auto msg = s_.messages().try_recv()) {
                        reacted = true;
                        end = co_await on_message(a, std::move(*msg));
                    } else if (s_.messages().closed()) {
                        reacted = true;
                        end = Outcome::cancelled();
                    }
                    break;
                case 1:
                    if (auto pc_event = s_.try_pc_event()) {
                        reacted = true;
                        end = on_pc_event(a, std::move(*pc_event));
                    }
                    break;
                case 2:
                    if (!a.listening)
                        break;
                    if (auto link_event = a.link_events->try_pop()) {
                        reacted = true;
                        end = on_link_event(a, std::move(*link_event));
                    } else if (a.link_events->ended()) {
                        reacted = true;
                        end = on_link_event(a, LinkEvent::closed());
                    }
                    break;
                case 3:
                    if (auto result = a.results->try_pop()) {
                        reacted = true;
                        end = on_write_result(a, std::move(*result));
                    }
                    break;
                case 4:
                    if (clock_->now() >= a.next_tick) {
                        reacted = true;
                        // Counted from now and not from the time the tick was due, so a loop that
                        // was held up does not run a burst of missed ticks.
                        a.next_tick = clock_->now() + limits_.tick;
                        end = on_tick(a);
                    }
                    break;
                }
            }
            if (end)
                co_return std::move(*end);
            if (reacted) {
                // Checked after each reaction because the two facts can be seen in either order:
                // the receiver's Ok may be taken from its inbox before the writer's result is.
                if (a.writer_finished && a.peer_confirmed) {
                    // Progress messages that name the full size are held back in on_link_event, so
                    // the full count is reported here. For an empty file this reports nothing, as
                    // 0 was already the last value.
                    s_.report_progress(s_.total());
                    co_return Outcome::done();
                }
                continue;
            }
            // Which source woke the loop is ignored, since the next pass polls them all again. The
            // second race keeps the shape of the first but puts never() in the place of the link
            // events.
            if (a.listening)
                (void)co_await (s_.messages().ready() || s_.pc_event_ready() ||
                                a.link_events->ready() || a.results->ready() ||
                                clock_->sleep_until(a.next_tick));
            else
                (void)co_await (s_.messages().ready() || s_.pc_event_ready() || never(idle) ||
                                a.results->ready() || clock_->sleep_until(a.next_tick));
        }
    }

    // Reacts to one session message; anything other than a signal ends the transfer as cancelled.
    asio::awaitable<std::optional<Attempt>> on_message(Attempting& a, SessionMsg msg) {
        auto* signal = std::get_if<session_msg::Signal>(&msg);
        if (!signal)
            co_return Outcome::cancelled();
        auto& body = signal->signal;
        if (auto* answer = std::get_if<sig::Answer>(&body)) {
            // An answer counts only while a connection exists and none has been applied yet, so
            // repeated answers and those arriving after the change to the relay are dropped.
            if (!s_.pc() || s_.remote_applied())
                co_return std::nullopt;
            if (auto bad = answer_syntax_error(answer->sdp))
                co_return Outcome::failed(text_of(kBadAnswer, *bad));
            rtc::SessionDescription remote{rtc::SdpType::answer, std::move(answer->sdp)};
            auto applied = co_await s_.set_remote(std::move(remote));
            if (!applied)
                co_return std::move(applied.error());
            co_return std::nullopt;
        }
        if (auto* candidate = std::get_if<sig::Candidate>(&body)) {
            co_await s_.add_candidate(std::move(candidate->candidate),
                                      std::move(candidate->sdp_mid), candidate->sdp_mline_index);
            co_return std::nullopt;
        }
        // Honoured while a fallback is open, even with the writer already running. {false} keeps
        // switch_to_relay from sending the request back to the peer that made it.
        if (std::holds_alternative<sig::Relay>(body)) {
            if (a.fallback)
                co_return Switch{false};
            co_return std::nullopt;
        }
        if (std::holds_alternative<sig::Cancel>(body))
            co_return Outcome::cancelled();
        co_return std::nullopt;
    }

    // Only a failed state matters here. Without a fallback it is final; with one, it moves to the
    // relay at once if no writer has started. Once the file is under way it just notes the loss,
    // and on_tick applies the grace period.
    std::optional<Attempt> on_pc_event(Attempting& a, PcEvent event) {
        auto* state = std::get_if<pc_event::ConnectionState>(&event);
        if (!state || state->state != rtc::PeerConnectionState::failed || !s_.pc())
            return std::nullopt; // a channel the peer opened is let go unused
        if (!a.fallback)
            return Outcome::failed(std::string(kNoConnection));
        if (!a.writer_started)
            return Switch{true};
        if (!a.lost_at)
            a.lost_at = clock_->now();
        return std::nullopt;
    }

    std::optional<Attempt> on_link_event(Attempting& a, LinkEvent event) {
        switch (event.kind) {
        case LinkEvent::Kind::open:
            // A repeated open must not start a second writer, which would send the file twice over
            // the same link.
            if (!a.writer_started)
                start_writer(a);
            return std::nullopt;
        case LinkEvent::Kind::closed:
            // On the relay, a close before the link opened ends the attempt at once. Any other
            // close starts the grace period, during which the peer's Relay signal can still move a
            // direct attempt to the relay.
            if (a.relay && !a.writer_started)
                return Outcome::failed(std::string(kRelayPeerFailed));
            if (!a.lost_at)
                a.lost_at = clock_->now();
            a.listening = false;
            return std::nullopt;
        case LinkEvent::Kind::binary:
            return std::nullopt;
        case LinkEvent::Kind::text:
            break;
        }
        auto message = read_control(
            std::string_view(reinterpret_cast<const char*>(event.data.data()), event.data.size()));
        // Text that read_control cannot turn into a message is skipped and does not fail the
        // transfer.
        if (!message)
            return std::nullopt;
        if (auto* progress = std::get_if<control::Progress>(&*message)) {
            // Accepts a count that is new, below the total and no higher than what was sent. With
            // total 1,000, last report 400 and 700 sent, 600 is taken; 400 is a repeat, 800 was
            // not sent yet, and 1,000 has to wait for the Ok.
            if (progress->bytes > s_.last_reported() && progress->bytes < s_.total() &&
                progress->bytes <= a.sent->load(std::memory_order_relaxed)) {
                a.last_activity = clock_->now();
                s_.report_progress(progress->bytes);
                // Lets a writer waiting in room_after go on; a relay attempt has no window.
                if (a.window)
                    a.window->acknowledge(progress->bytes);
            }
        } else if (std::holds_alternative<control::Ok>(*message)) {
            // An Ok is ignored until the whole file has been handed over. The writer_started test
            // matters for an empty file, where the count and the total are both 0 from the start.
            if (a.writer_started && a.sent->load(std::memory_order_relaxed) == s_.total())
                a.peer_confirmed = true;
        } else if (auto* error = std::get_if<control::Error>(&*message)) {
            return Outcome::failed(text_of(kReceiverError, error->message));
        }
        return std::nullopt;
    }

    // Setting writer_started ends the deadline check in on_tick and stops a failed connection from
    // causing an immediate switch. The Route event is raised before the writer is spawned.
    void start_writer(Attempting& a) {
        a.writer_started = true;
        event(transfer::Route{s_.transfer_id(), a.relay ? transfer::TransferRoute::relay
                                                        : transfer::TransferRoute::direct});
        const std::size_t chunk = a.relay ? kRelayChunkSize : kDirectChunkSize;
        // Its own strand: the file reads do not hold up the transfer's strand, and its race
        // against the stop bell stays on one thread at a time.
        asio::co_spawn(
            asio::make_strand(s_.engine()->executor()),
            [file = file_, link = a.link, chunk, sent = a.sent, window = a.window,
             results = a.results, stop = a.stop]() -> asio::awaitable<void> {
                // The task works on captured copies and not on the attempt's state, because it can
                // still be winding down after send_over has returned.
                auto done = co_await (
                    write_file(file.path, file.filename, file.size, link, chunk, sent, window) ||
                    until_closed(stop));
                // A stopped writer pushes nothing, as the attempt that would read the result is
                // over.
                if (done.index() == 0)
                    results->push(std::move(std::get<0>(done)));
            },
            asio::detached);
    }

    // Finished is not yet success, since the receiver's Ok is needed too. A local failure ends the
    // transfer even with a fallback, because the relay would read the same file. A link failure
    // with a fallback only starts the grace period.
    std::optional<Attempt> on_write_result(Attempting& a, WriteResult result) {
        switch (result.kind) {
        case WriteResult::Kind::finished:
            a.writer_finished = true;
            return std::nullopt;
        case WriteResult::Kind::local_failure:
            return Outcome::failed(std::move(result.message));
        case WriteResult::Kind::link_failure:
            if (!a.fallback)
                return Outcome::failed(std::move(result.message));
            if (!a.lost_at)
                a.lost_at = clock_->now();
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<Attempt> on_tick(Attempting& a) {
        const auto now = clock_->now();
        // Any change in the byte count since the last tick is activity, stamped with this tick's
        // time, so a stall is measured from the tick that saw the last movement.
        if (const auto counter = a.sent->load(std::memory_order_relaxed);
            counter != a.last_counter) {
            a.last_counter = counter;
            a.last_activity = now;
        }
        // Applies while the link has neither opened nor been lost; after that, one of the two
        // checks below takes over.
        if (!a.writer_started && !a.lost_at && now > a.deadline) {
            if (a.fallback)
                return Switch{true};
            return Outcome::failed(std::string(a.relay ? kRelayPeerAbsent : kNoConnectionTimeout));
        }
        // Nothing here asks for the relay after a loss. During the grace period a switch can still
        // come from the peer's Relay signal, or from a failed connection if the writer never
        // started.
        if (a.lost_at &&
            now - *a.lost_at > (a.fallback ? limits_.lost_grace_fallback : limits_.lost_grace))
            return Outcome::failed(std::string(kLinkLost));
        // Also covers the wait for the Ok after the last byte: the count stands still then, so a
        // receiver that stays silent too long ends the transfer.
        if (a.writer_started && !a.lost_at && now - a.last_activity > limits_.stall)
            return Outcome::failed(std::string(kStalled));
        return std::nullopt;
    }

    Session& s_;
    SharedFile file_;
    SendLimits limits_;
    std::shared_ptr<Clock> clock_;
};

} // namespace

// The policy is looked at only after relay_usable has accepted the settings and the size, so
// "always" with an unusable relay still gives direct_only.
RoutePlan route_plan(const P2pConfig& config, std::uint64_t size) {
    if (!relay_usable(config, size))
        return RoutePlan::direct_only;
    return config.relay_policy == P2pRelay::always ? RoutePlan::relay_only
                                                   : RoutePlan::direct_then_relay;
}

// The bell holds one ring, which is enough because a waiter reads acked_ again after waking and
// does not count rings.
SendWindow::SendWindow(const asio::any_io_executor& ex, std::uint64_t limit)
    : limit_(limit), moved_(ex, 1) {}

void SendWindow::acknowledge(std::uint64_t bytes) {
    // Raises acked_ and never lowers it: at 500, acknowledge(300) changes nothing. A failed
    // exchange reloads seen, so the loop ends as soon as another caller has stored an equal or
    // larger value.
    auto seen = acked_.load();
    while (bytes > seen && !acked_.compare_exchange_weak(seen, bytes)) {
    }
    (void)moved_.try_send(boost::system::error_code{});
}

// Waits until fewer than limit_ bytes are unconfirmed. With a limit of 1,000 and 400 confirmed,
// sent = 1,399 passes and 1,400 waits. The chunk about to go is not counted, so the unconfirmed
// amount can pass the limit by less than one chunk. Returns false if the wait was closed or
// cancelled.
asio::awaitable<bool> SendWindow::room_after(std::uint64_t sent) {
    // Rung after every store, so a confirmation between the look and the wait is not missed.
    while (sent >= acked_.load() + limit_) {
        auto [ec] = co_await moved_.async_receive(kToken);
        if (ec)
            co_return false;
    }
    co_return true;
}

// Sends a header, the file's bytes in chunks, then Done with their SHA-256. Trouble with the file
// gives local_failure and trouble with the link gives link_failure, a difference on_write_result
// depends on.
asio::awaitable<WriteResult> write_file(std::filesystem::path path, std::string filename,
                                        std::uint64_t size, Link link, std::size_t chunk_size,
                                        std::shared_ptr<std::atomic<std::uint64_t>> sent,
                                        std::shared_ptr<SendWindow> window) {
    using Kind = WriteResult::Kind;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        co_return WriteResult{Kind::local_failure, text_of(kCannotOpen, system_text(errno))};
    // Has to come before the first read on the stream. The null pointer leaves the allocation of
    // the buffer to the C library.
    std::setvbuf(file.get(), nullptr, _IOFBF, kFileReadBuffer);

    const Control header = control::Header{std::move(filename), size, true};
    if (auto put = co_await link.send_control(header); !put)
        co_return WriteResult{Kind::link_failure, std::move(put.error())};

    p2p_crypto::Sha256 digest;
    std::uint64_t total = 0;
    std::vector<std::uint8_t> chunk(chunk_size);
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
        // fread returns 0 at the end of the file and on an error, and ferror tells them apart. A
        // short read above 0 is sent as it is. An empty file comes here at once, so it goes out as
        // header and Done with no chunk.
        if (n == 0) {
            if (std::ferror(file.get()))
                co_return WriteResult{Kind::local_failure,
                                      text_of(kReadFailed, system_text(errno))};
            // The file came out shorter than offered, so no Done is sent for it.
            if (total != size)
                co_return WriteResult{Kind::local_failure, std::string(kFileChanged)};
            const auto sum = digest.finish();
            const Control done = control::Done{hex(sum)};
            if (auto put = co_await link.send_control(done); !put)
                co_return WriteResult{Kind::link_failure, std::move(put.error())};
            co_return WriteResult{Kind::finished, {}};
        }
        total += n;
        // Checked before the chunk is sent, so the receiver never gets more than was offered. If
        // 1,000 bytes were offered and the file has grown to 1,200, the chunk that crosses 1,000
        // is held back entirely.
        if (total > size)
            co_return WriteResult{Kind::local_failure, std::string(kFileChanged)};
        const std::span<const std::uint8_t> bytes(chunk.data(), n);
        digest.update(bytes);
        // Aborted by the sending task: not every stack's send notices cancellation itself.
        const auto state = co_await asio::this_coro::cancellation_state;
        if (state.cancelled() != asio::cancellation_type::none)
            co_return WriteResult{Kind::link_failure, std::string(texts::kSendFailed)};
        // total already includes this chunk, so total - n is what went out before it; for the
        // first chunk that is 0.
        if (window && !co_await window->room_after(total - n))
            co_return WriteResult{Kind::link_failure, std::string(texts::kSendFailed)};
        if (auto put = co_await link.send_bytes(bytes); !put)
            co_return WriteResult{Kind::link_failure, std::move(put.error())};
        // Stored only after the link took the chunk, because the loop uses it as the upper bound
        // for the receiver's progress and to tell that the whole file has gone out.
        sent->store(total, std::memory_order_relaxed);
    }
}

// Starts run_pump, which holds the channel, and returns the reading end. Events that come before
// anyone reads wait in the inbox they share.
LinkRx pump(const asio::any_io_executor& executor, std::shared_ptr<rtc::DataChannel> channel) {
    auto inbox = std::make_shared<Inbox<LinkEvent>>(executor);
    auto stop = std::make_shared<Bell>(executor, 1);
    asio::co_spawn(executor, run_pump(std::move(channel), inbox, stop), asio::detached);
    return LinkRx::data_channel(std::make_unique<PumpSource>(std::move(inbox), std::move(stop)));
}

asio::awaitable<void> handle_request(std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid peer,
                                     Uuid offer_id, SharedFile file, SessionRx messages,
                                     SendOptions options) {
    // Declared outside the try block, so finish() is called after the session and the sender are
    // gone, on the failing path too.
    std::optional<Outcome> outcome;
    try {
        Session session(engine, transfer_id, peer, std::move(messages), options.make_pc);
        Sender sender(session, std::move(file), options.limits);
        outcome = co_await sender.run(offer_id, options.blocking);
        // The file check turned the transfer down and the peer already has its reject, so the
        // session is removed without an outcome.
        if (!outcome) {
            engine->remove_session(transfer_id);
            co_return;
        }
    } catch (const std::exception& e) {
        // Every admitted transfer ends with one outcome, also when something underneath threw.
        log().warn("sending task failed transfer_id={} error=\"{}\"",
                   protocol::to_string(transfer_id), e.what());
        outcome = Outcome::failed(text_of("internal: ", e.what()));
    }
    engine->finish(transfer_id, std::move(*outcome));
}

// The callable keeps its own options and passes them on without moving them, so it can start
// further transfers with the same settings.
TransferTasks::Send sending_task(SendOptions options) {
    return
        [options = std::move(options)](std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid peer,
                                       Uuid offer_id, SharedFile file, SessionRx messages) {
            // One strand per transfer: the branches of every race below share it, so that a
            // branch's end and the cancellation of the others never run on two threads at once.
            auto strand = asio::make_strand(engine->executor());
            // The strand is made in its own statement because this call moves engine away.
            asio::co_spawn(strand,
                           handle_request(std::move(engine), transfer_id, peer, offer_id,
                                          std::move(file), std::move(messages), options),
                           asio::detached);
        };
}

} // namespace qz::client::p2p
