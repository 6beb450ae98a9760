/*
 * Runs the receiving side of one transfer: it requests the file, waits for the owner's offer,
 * answers it, and takes the file over a direct data channel or a relay link. `receiving_task`
 * starts `receive_with_finalize` on a strand of its own, which builds the `Session`, lets a
 * `Receiver` work and reports one outcome to the engine. `receive_over` serves a single link
 * attempt; its handlers return nothing to carry on, or an outcome, or a move to the relay. The
 * move is possible only before the file's header has arrived, and a relay attempt is not followed
 * by another.
 */
#include "qz/client/p2p/p2p_receive.hpp"

#include "detail/blocking.hpp"
#include "p2p/p2p_common.hpp"
#include "qz/client/files.hpp"
#include "qz/client/p2p/p2p_received_file.hpp"
#include "qz/client/p2p/p2p_relay.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <functional>
#include <mutex>
#include <random>

namespace qz::client::p2p {

namespace asio = boost::asio;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;
namespace texts = receive_texts;
using namespace boost::asio::experimental::awaitable_operators;
using TimePoint = Clock::time_point;
using protocol::gateway::RejectReason;

namespace {

// Completions hand their error back as a value, so a closed channel ends a loop without an
// exception.
constexpr auto kToken = asio::as_tuple(asio::use_awaitable);

using detail::log;

using detail::Bell;

using detail::rng;

// Reads one `LinkRx` on its own task and hands its events over one at a time, so that the
// receiving task can wait on them together with its other sources without a lost race ever
// taking an event. Reader and owner share one strand.
class LinkFeed {
public:
    // The reader holds a `shared_ptr` to the feed, so the slot, the bells and the stop signal live
    // until it has ended, even when the owner lets go first.
    static std::shared_ptr<LinkFeed> start(const asio::any_io_executor& ex, LinkRx rx) {
        auto feed = std::make_shared<LinkFeed>(ex);
        asio::co_spawn(ex, read(feed, std::move(rx)),
                       asio::bind_cancellation_slot(feed->stop_.slot(), asio::detached));
        return feed;
    }
    // Each bell keeps one ring. A ring with nobody waiting is not lost, and further rings merge
    // into it.
    explicit LinkFeed(const asio::any_io_executor& ex) : ready_(ex, 1), taken_(ex, 1) {}

    // An event, or an empty optional when the events have ended; nothing while none waits.
    std::optional<std::optional<LinkEvent>> try_take() {
        std::optional<std::optional<LinkEvent>> out;
        {
            std::lock_guard lock(mutex_);
            out = std::exchange(slot_, std::nullopt);
        }
        // The reader may go on only now that the slot is empty. At most one event is held here, so
        // a slow receiver holds the reader back instead of piling up data.
        if (out)
            (void)taken_.try_send(boost::system::error_code{});
        return out;
    }
    // Returns once an event may be waiting; throws when cancelled.
    asio::awaitable<void> ready() {
        {
            std::lock_guard lock(mutex_);
            if (slot_)
                co_return;
        }
        co_await ready_.async_receive(asio::use_awaitable);
    }
    // Ends the reader, which lets go of the `LinkRx`.
    void stop() {
        // Must run on the strand shared with the reader, as a cancellation signal may not be
        // emitted while another thread uses its slot. Closing `taken_` makes the reader's next
        // wait there fail as well.
        stop_.emit(asio::cancellation_type::terminal);
        taken_.close();
    }

private:
    static asio::awaitable<void> read(std::shared_ptr<LinkFeed> self, LinkRx rx) {
        for (;;) {
            auto event = co_await rx.recv();
            const bool ended = !event;
            {
                std::lock_guard lock(self->mutex_);
                // This fills the slot even when `event` is empty: the outer optional then holds an
                // empty inner one, which is how `try_take` learns that the link has ended.
                self->slot_ = std::move(event);
            }
            (void)self->ready_.try_send(boost::system::error_code{});
            if (ended)
                co_return;
            // Without this wait the next event would overwrite one that has not been taken.
            auto [ec] = co_await self->taken_.async_receive(kToken);
            if (ec)
                co_return;
        }
    }

    std::mutex mutex_;
    std::optional<std::optional<LinkEvent>> slot_;
    Bell ready_;
    Bell taken_;
    asio::cancellation_signal stop_;
};

// How `receive_over` may end besides an outcome: the move to the relay, telling the owner
// with a "relay" signal unless the owner asked for it.
struct SwitchToRelay {
    bool tell_owner = false;
};
using AttemptEnd = std::variant<Outcome, SwitchToRelay>;

class Receiver {
public:
    Receiver(Session& session, P2pFile offer, std::filesystem::path destination,
             asio::any_io_executor blocking, const ReceiveLimits& limits)
        : s_(session), offer_(std::move(offer)), destination_(std::move(destination)),
          part_(files::part_path(destination_)), blocking_(std::move(blocking)), limits_(limits),
          clock_(session.engine()->clock()) {}

    // Wraps `receive_inner` with the clean-up that follows a normal return. An exception skips it,
    // and `receive_with_finalize` then removes the partial file.
    asio::awaitable<Outcome> run_receiver() {
        s_.set_total(offer_.size);
        Outcome outcome = co_await receive_inner();
        // Done before returning, so the partial file has been dealt with by the time the engine
        // reports the end.
        if (outcome.kind != Outcome::Kind::done) {
            // Named: g++ 12 destroys a temporary closure of a co_await expression twice.
            auto remove = [part = part_] {
                std::error_code ec;
                std::filesystem::remove(part, ec);
                return ec;
            };
            (void)co_await qz::client::detail::on_blocking_pool(blocking_, std::move(remove));
        }
        // Only a cancellation is signalled here; a failure that the owner must hear about is
        // signalled where it arises.
        if (outcome.kind == Outcome::Kind::cancelled)
            signal(sig::Cancel{});
        co_await s_.close();
        co_return outcome;
    }

private:
    void signal(RtcSignal sig) {
        s_.engine()->on_signal(OutgoingSignal{s_.peer(), s_.transfer_id(), std::move(sig)});
    }
    void event(TransferEvent ev) { s_.engine()->on_event(std::move(ev)); }

    asio::awaitable<Outcome> receive_inner() {
        // Copied once, so the relay choice, the explanation and the endpoint used later all come
        // from the same settings.
        config_ = s_.engine()->config();
        use_ = relay_use(config_, offer_.size);
        s_.set_relay_explanation(relay_explanation(config_, offer_.size));
        signal(sig::Request{offer_.offer_id});

        // One deadline for the whole wait: candidates that arrive meanwhile do not extend it.
        const auto deadline = clock_->now() + limits_.answer_wait;
        std::string offer_sdp;
        for (;;) {
            // With both ready, either may go first.
            const bool deadline_first = (rng()() & 1U) != 0;
            if (deadline_first && clock_->now() >= deadline)
                co_return Outcome::failed(std::string(texts::kNoAnswer));
            auto msg = s_.messages().try_recv();
            if (!msg) {
                // A closed queue means that the engine has let go of the session, which counts as
                // a cancellation.
                if (s_.messages().closed())
                    co_return Outcome::cancelled();
                // The coin may have skipped the check above. Without this one, an expired wait
                // would return at once again and again until the coin fell the other way.
                if (clock_->now() >= deadline)
                    co_return Outcome::failed(std::string(texts::kNoAnswer));
                (void)co_await (s_.messages().ready() || clock_->sleep_until(deadline));
                continue;
            }
            if (std::holds_alternative<session_msg::Cancel>(*msg))
                co_return Outcome::cancelled();
            auto& signal_in = std::get<session_msg::Signal>(*msg).signal;
            if (auto* offer = std::get_if<sig::Offer>(&signal_in)) {
                offer_sdp = std::move(offer->sdp);
                break;
            }
            if (auto* c = std::get_if<sig::Candidate>(&signal_in)) {
                // Candidates can overtake the offer, so they go to the session at a time when
                // `build_pc` has not run yet.
                co_await s_.add_candidate(std::move(c->candidate), std::move(c->sdp_mid),
                                          c->sdp_mline_index);
            } else if (auto* r = std::get_if<sig::Reject>(&signal_in)) {
                co_return Outcome::failed(std::string(reject_text(r->reason)));
            } else if (std::holds_alternative<sig::Cancel>(signal_in)) {
                co_return Outcome::failed(std::string(texts::kSenderCancelled));
            } else if (std::holds_alternative<sig::Relay>(signal_in)) {
                // Valid for both `fallback` and `follow`. With `none` the signal is ignored and
                // the wait for an offer goes on.
                if (use_ != RelayUse::none)
                    co_return co_await receive_relayed();
            }
        }

        // The direct connection, answering the owner's offer.
        std::optional<std::string> setup_error;
        std::string answer_sdp;
        // Each step runs only if the one before succeeded, and the first failure fills
        // `setup_error`. The answer is sent further down, once all steps have passed, so the owner
        // never gets one that this side cannot honour.
        if (auto built = s_.build_pc(); !built) {
            setup_error = built.error();
        } else {
            rtc::SessionDescription remote{rtc::SdpType::offer, std::move(offer_sdp)};
            auto applied = co_await s_.set_remote(std::move(remote));
            auto pc = s_.pc();
            if (!applied) {
                setup_error = applied.error().message;
            } else if (auto answer = co_await pc->create_answer(); !answer) {
                setup_error = answer.error();
            } else if (auto set = co_await pc->set_local_description(std::move(*answer)); !set) {
                setup_error = set.error();
            } else if (auto sdp = co_await s_.local_sdp(*pc); !sdp) {
                setup_error = std::string(texts::kNoSdpAnswer);
            } else {
                answer_sdp = std::move(*sdp);
            }
        }
        if (setup_error) {
            // Only `fallback` lets this side start the move to the relay. It tells the owner,
            // closes the direct attempt and then connects. Otherwise the owner is told to give up
            // and the transfer fails with the setup error.
            if (use_ == RelayUse::fallback) {
                signal(sig::Relay{});
                co_await s_.close();
                co_return co_await receive_relayed();
            }
            signal(sig::Cancel{});
            co_return Outcome::failed(std::move(*setup_error));
        }
        signal(sig::Answer{std::move(answer_sdp)});

        const bool fallback = use_ == RelayUse::fallback;
        // The header must arrive by this time. With a fallback the wait is `direct_timeout` and
        // its end leads to the relay; without one it is `header_wait` and its end is a failure.
        const auto header_by =
            clock_->now() +
            (fallback ? std::chrono::duration_cast<Clock::duration>(config_.direct_timeout)
                      : std::chrono::duration_cast<Clock::duration>(limits_.header_wait));
        auto ended = co_await receive_over(std::nullopt, std::nullopt, header_by, fallback);
        if (auto* sw = std::get_if<SwitchToRelay>(&ended)) {
            // Not sent when the owner's own relay signal caused the switch, since that side
            // already knows.
            if (sw->tell_owner)
                signal(sig::Relay{});
            co_await s_.close();
            co_return co_await receive_relayed();
        }
        co_return std::get<Outcome>(std::move(ended));
    }

    // Needs `config_.relay` to be set. Callers come here only when `use_` is not `none`. The
    // header wait starts anew once the relay is connected, so time spent on the direct attempt
    // does not count against it.
    asio::awaitable<Outcome> receive_relayed() {
        auto relay = co_await connect_relay(*config_.relay, s_.transfer_id(), "receiver", clock_);
        if (!relay)
            co_return Outcome::failed(std::move(relay.error()));
        std::optional<Link> link = std::move(relay->link);
        std::optional<LinkRx> events = std::move(relay->events);
        auto ended = co_await receive_over(std::move(link), std::move(events),
                                           clock_->now() + limits_.header_wait, false);
        if (std::holds_alternative<SwitchToRelay>(ended))
            co_return Outcome::failed(std::string(texts::kRelayTwice));
        co_return std::get<Outcome>(std::move(ended));
    }

    // One link attempt: the direct path (no link until the owner's data channel arrives) or
    // the relay link.
    asio::awaitable<AttemptEnd> receive_over(std::optional<Link> link, std::optional<LinkRx> events,
                                             TimePoint deadline, bool fallback) {
        const auto ex = co_await asio::this_coro::executor;
        const bool relay_link = link.has_value();
        Attempt a(blocking_, offer_.size, destination_, part_, std::move(link));
        if (events)
            a.feed = LinkFeed::start(ex, std::move(*events));
        a.fallback = fallback;
        a.relay_link = relay_link;
        a.deadline = deadline;
        // The stall time counts from the start of the attempt, and the first tick is due at once.
        a.last_activity = clock_->now();
        a.next_tick = a.last_activity;
        std::optional<AttemptEnd> end;
        while (!end) {
            // A new order each round keeps a source that is always ready, such as a fast link,
            // from shutting out the others. With the order 2, 0, 3, 1 the link is looked at first,
            // then the messages, the tick and the connection. The first one with something to do
            // ends the round, and the next round shuffles again.
            std::array<int, 4> order{0, 1, 2, 3};
            std::shuffle(order.begin(), order.end(), rng());
            bool handled = false;
            for (int source : order) {
                switch (source) {
                case 0:
                    if (auto msg = s_.messages().try_recv()) {
                        end = co_await on_message(a, std::move(*msg));
                        handled = true;
                    } else if (s_.messages().closed()) {
                        // With no sender left, no further message can come, so the attempt ends as
                        // cancelled.
                        end = Outcome::cancelled();
                        handled = true;
                    }
                    break;
                case 1:
                    if (auto pc_ev = s_.try_pc_event()) {
                        end = co_await on_pc_event(a, std::move(*pc_ev));
                        handled = true;
                    }
                    break;
                case 2:
                    if (a.feed) {
                        if (auto link_ev = a.feed->try_take()) {
                            end = co_await on_link_event(a, std::move(*link_ev));
                            handled = true;
                        }
                    }
                    break;
                default:
                    if (clock_->now() >= a.next_tick) {
                        // Set from the present time and not from the previous tick, so ticks
                        // missed during a long step are not made up for in a burst.
                        a.next_tick = clock_->now() + limits_.tick;
                        end = co_await on_tick(a);
                        handled = true;
                    }
                    break;
                }
                if (handled)
                    break;
            }
            if (handled)
                continue;
            // Reached only when no source had anything. The waits take no event themselves, so
            // those that lose the race and are cancelled lose nothing; the next round fetches what
            // is there.
            if (a.feed) {
                // Held by a local copy so that the feed stays alive for the whole wait.
                auto feed = a.feed;
                (void)co_await (s_.messages().ready() || s_.pc_event_ready() || feed->ready() ||
                                clock_->sleep_until(a.next_tick));
            } else {
                (void)co_await (s_.messages().ready() || s_.pc_event_ready() ||
                                clock_->sleep_until(a.next_tick));
            }
        }
        // The reader keeps its feed alive by itself, so dropping `a` would not end it.
        if (a.feed)
            a.feed->stop();
        co_return std::move(*end);
    }

    // State of one link attempt. A move to the relay starts with a new one, so no flag, time or
    // file state carries over from the direct attempt.
    struct Attempt {
        Attempt(asio::any_io_executor blocking, std::uint64_t size,
                const std::filesystem::path& destination, const std::filesystem::path& part,
                std::optional<Link> l)
            : file(std::move(blocking), size, destination, part), link(std::move(l)) {}
        ReceivedFile file;
        // Stays empty on the direct path until the owner's data channel arrives.
        std::optional<Link> link;
        std::shared_ptr<LinkFeed> feed;
        bool fallback = false;
        bool relay_link = false;
        // Once true, the handlers no longer switch to the relay, and `deadline` no longer applies.
        bool header_seen = false;
        bool progress = false;
        TimePoint deadline;
        // Set when the link has ended but the attempt has not; `on_tick` measures the grace time
        // from it.
        std::optional<TimePoint> lost_at;
        TimePoint last_activity;
        TimePoint next_tick;
    };

    // Does not end the attempt. Messages and connection events are still heard, and `on_tick`
    // fails it when the grace time has passed. The first loss time is kept.
    void stop_listening(Attempt& a) {
        if (!a.lost_at)
            a.lost_at = clock_->now();
        if (a.feed) {
            a.feed->stop();
            a.feed.reset();
        }
    }

    asio::awaitable<std::optional<AttemptEnd>> on_message(Attempt& a, SessionMsg msg) {
        if (std::holds_alternative<session_msg::Cancel>(msg))
            co_return Outcome::cancelled();
        auto& in = std::get<session_msg::Signal>(msg).signal;
        if (auto* c = std::get_if<sig::Candidate>(&in)) {
            co_await s_.add_candidate(std::move(c->candidate), std::move(c->sdp_mid),
                                      c->sdp_mline_index);
        } else if (auto* r = std::get_if<sig::Reject>(&in)) {
            co_return Outcome::failed(std::string(reject_text(r->reason)));
        } else if (std::holds_alternative<sig::Cancel>(in)) {
            co_return Outcome::failed(std::string(texts::kSenderCancelled));
        } else if (std::holds_alternative<sig::Relay>(in)) {
            // The owner has asked for the relay, so it need not be told again. After the header
            // the signal is ignored and the running link carries on.
            if (a.fallback && !a.header_seen)
                co_return SwitchToRelay{false};
        }
        co_return std::nullopt;
    }

    asio::awaitable<std::optional<AttemptEnd>> on_pc_event(Attempt& a, PcEvent ev) {
        if (auto* dc = std::get_if<pc_event::DataChannel>(&ev)) {
            // A second channel is let go unused.
            if (!a.link && dc->channel) {
                const auto ex = co_await asio::this_coro::executor;
                // The owner opens the channel, so this is where the direct path first gets a link
                // and a reader.
                a.feed = LinkFeed::start(ex, LinkRx::data_channel(dc->channel->events()));
                a.link = Link::data_channel(dc->channel);
                a.relay_link = false;
            }
            co_return std::nullopt;
        }
        const auto state = std::get<pc_event::ConnectionState>(ev).state;
        if (state != rtc::PeerConnectionState::failed || !s_.pc())
            co_return std::nullopt;
        // The order decides the result: after the header a failed connection is a lost link, even
        // with a fallback configured. Before it the relay is tried if allowed, and otherwise the
        // user gets the explanation of why no direct connection was possible.
        if (a.header_seen)
            co_return Outcome::failed(std::string(texts::kLinkLost));
        if (a.fallback)
            co_return SwitchToRelay{true};
        co_return Outcome::failed(s_.relay_explanation());
    }

    // Common end for text that cannot be parsed, a second header, a "done" before the header, and
    // control messages that have no place here. The link is passed along with the error text.
    asio::awaitable<std::optional<AttemptEnd>> unexpected(Attempt& a) {
        co_return Outcome::failed(co_await s_.receiver_error(a.link, texts::kUnexpectedMessage));
    }

    asio::awaitable<std::optional<AttemptEnd>> on_link_event(Attempt& a,
                                                             std::optional<LinkEvent> ev) {
        // Any event counts as activity, including the one that reports the end.
        a.last_activity = clock_->now();
        if (!ev || ev->kind == LinkEvent::Kind::closed) {
            // After the header the loss is not final at once: the attempt stops reading and leaves
            // the verdict to the grace time in `on_tick`.
            if (a.header_seen) {
                stop_listening(a);
                co_return std::nullopt;
            }
            if (a.fallback)
                co_return SwitchToRelay{true};
            if (a.relay_link)
                co_return Outcome::failed(std::string(texts::kSenderNoRelayConnect));
            // A direct link without fallback that closed before the header: the attempt goes on
            // until `on_tick` ends it by the header deadline or the grace time, whichever passes
            // first, unless another event ends it sooner.
            stop_listening(a);
            co_return std::nullopt;
        }
        if (ev->kind == LinkEvent::Kind::open)
            co_return std::nullopt;
        if (ev->kind == LinkEvent::Kind::binary) {
            if (auto failed = co_await a.file.data(s_, a.link, std::move(ev->data)))
                co_return std::move(*failed);
            co_return std::nullopt;
        }

        auto message = read_control(
            std::string_view(reinterpret_cast<const char*>(ev->data.data()), ev->data.size()));
        if (!message)
            co_return co_await unexpected(a);
        if (auto* header = std::get_if<control::Header>(&*message)) {
            if (a.header_seen)
                co_return co_await unexpected(a);
            // Checked before `header_seen` is set, so a header that is turned down reports no
            // route.
            if (auto failed = co_await a.file.check_header(s_, a.link, header->size))
                co_return std::move(*failed);
            a.header_seen = true;
            a.progress = header->progress;
            if (a.link) {
                // Reported at most once per transfer: a second header is refused, and an attempt
                // that has seen its header cannot switch to another link.
                event(transfer::Route{s_.transfer_id(), a.relay_link
                                                            ? transfer::TransferRoute::relay
                                                            : transfer::TransferRoute::direct});
            }
            if (auto failed = co_await a.file.open(s_, a.link))
                co_return std::move(*failed);
            co_return std::nullopt;
        }
        if (auto* done = std::get_if<control::Done>(&*message)) {
            if (!a.header_seen)
                co_return co_await unexpected(a);
            // Passed as a callback so that `done` decides when the rest of the link is read. It
            // refers to `a`, which lives in the frame of `receive_over` and so outlasts this call.
            auto drain = [this, &a]() -> asio::awaitable<void> {
                co_await drain_link(a);
            };
            co_return co_await a.file.done(s_, a.link, a.progress, std::move(done->sha256), drain);
        }
        if (auto* error = std::get_if<control::Error>(&*message)) {
            co_return Outcome::failed(std::string(texts::kSenderError) + error->message);
        }
        co_return co_await unexpected(a);
    }

    // The link's remaining events after "ok", discarded.
    asio::awaitable<void> drain_link(Attempt& a) {
        // Nothing is left to read once `stop_listening` has let the feed go.
        if (!a.feed)
            co_return;
        const auto until = clock_->now() + limits_.drain;
        for (;;) {
            if (auto ev = a.feed->try_take()) {
                // An empty inner optional is the end of the events, just like an explicit close.
                if (!*ev || (*ev)->kind == LinkEvent::Kind::closed)
                    co_return;
                continue;
            }
            // Looked at when no event is waiting; reading stops here even if the link is still
            // open.
            if (clock_->now() >= until)
                co_return;
            auto feed = a.feed;
            (void)co_await (feed->ready() || clock_->sleep_until(until));
        }
    }

    asio::awaitable<std::optional<AttemptEnd>> on_tick(Attempt& a) {
        co_await s_.report_received(a.file.received(), a.link, a.progress);
        // Read after the report, which may suspend, so that the limits are compared with the
        // present time.
        const auto now = clock_->now();
        // All limits here are strict. If `stall` were 30 s and the last event came at 10 s, a tick
        // at exactly 40 s would carry on and the next one would fail the transfer.
        if (!a.header_seen && now > a.deadline) {
            if (a.fallback)
                co_return SwitchToRelay{true};
            if (a.relay_link)
                co_return Outcome::failed(std::string(texts::kSenderNoRelay));
            co_return Outcome::failed(s_.relay_explanation());
        }
        if (a.lost_at && now - *a.lost_at > limits_.lost_grace)
            co_return Outcome::failed(std::string(texts::kLinkLost));
        // A link already known to be lost is judged by the grace time above, not as a stall.
        if (a.header_seen && !a.lost_at && now - a.last_activity > limits_.stall)
            co_return Outcome::failed(std::string(texts::kStalled));
        co_return std::nullopt;
    }

    // Borrowed: `receive_with_finalize` creates the session before the receiver and destroys it
    // after.
    Session& s_;
    P2pFile offer_;
    std::filesystem::path destination_;
    std::filesystem::path part_;
    asio::any_io_executor blocking_;
    ReceiveLimits limits_;
    std::shared_ptr<Clock> clock_;
    P2pConfig config_;
    // Set from the config at the start of `receive_inner`, before the request goes out.
    RelayUse use_ = RelayUse::none;
};

} // namespace

// `fallback` lets the receiver move to the relay by itself when the direct path fails. `follow`
// makes it wait for the owner's relay signal, which is then honoured only before an offer has
// come.
RelayUse relay_use(const P2pConfig& config, std::uint64_t size) {
    if (!relay_usable(config, size))
        return RelayUse::none;
    return config.relay_policy == P2pRelay::always ? RelayUse::follow : RelayUse::fallback;
}

// The limit is named only when it is the reason: the relay is not switched off, a limit is set,
// and the file is larger. A file of exactly the limit is not over it.
std::string relay_explanation(const P2pConfig& config, std::uint64_t size) {
    std::string out(texts::kNoDirect);
    if (config.relay_policy != P2pRelay::off && config.relay_max_bytes &&
        size > *config.relay_max_bytes) {
        out += texts::kOverRelayLimitBefore;
        // Bytes to whole MiB, rounded down: 104857600 gives 100, and 1572864 gives 1.
        out += std::to_string(*config.relay_max_bytes >> 20);
        out += texts::kOverRelayLimitAfter;
    } else {
        out += texts::kRelayNeeded;
    }
    return out;
}

std::string_view reject_text(RejectReason reason) {
    switch (reason) {
    case RejectReason::offline:
        return texts::kRejectOffline;
    case RejectReason::unavailable:
        return texts::kRejectUnavailable;
    case RejectReason::forbidden:
        return texts::kRejectForbidden;
    case RejectReason::busy:
        return texts::kRejectBusy;
    case RejectReason::no_connection:
        return texts::kRejectNoConnection;
    }
    // Reached for a value outside the named ones. Having no default label lets a compiler warn
    // when a new reason is not handled above.
    return texts::kRejectUnavailable;
}

// Parameters are taken by value because the coroutine runs detached and outlives its caller. Both
// normal ends and standard exceptions lead to the single `finish` at the bottom.
asio::awaitable<void> receive_with_finalize(std::shared_ptr<Inner> engine, Uuid transfer_id,
                                            Uuid owner, P2pFile file,
                                            std::filesystem::path destination, SessionRx messages,
                                            Finalize finalize, asio::any_io_executor blocking,
                                            PcFactory make_pc, ReceiveLimits limits) {
    Outcome outcome;
    bool threw = false;
    // Worked out now because `destination` is moved away below, while the clean-up after an
    // exception still needs the path.
    const auto part = files::part_path(destination);
    {
        // The block destroys the session, and with it the receiving end of the queue, before the
        // engine reports the end.
        Session session(engine, transfer_id, owner, std::move(messages), std::move(make_pc));
        session.set_finisher(std::move(finalize));
        try {
            Receiver receiver(session, std::move(file), std::move(destination), blocking, limits);
            outcome = co_await receiver.run_receiver();
        } catch (const std::exception& e) {
            // The transfer still ends with one terminal event.
            log().warn("receiving task failed error=\"{}\"", e.what());
            outcome = Outcome::failed(std::string("internal: ") + e.what());
            // A handler may not contain `co_await`, so the clean-up has to wait until after it.
            threw = true;
        }
    }
    if (threw) {
        // The failure skipped the receiver's own clean-up: nothing half-written stays.
        auto remove = [part] {
            std::error_code ec;
            std::filesystem::remove(part, ec);
            return ec;
        };
        (void)co_await qz::client::detail::on_blocking_pool(blocking, std::move(remove));
    }
    // Last on purpose: whoever reacts to the event finds the clean-up finished and the session
    // gone.
    engine->finish(transfer_id, std::move(outcome));
}

TransferTasks::Receive receiving_task(asio::any_io_executor blocking, PcFactory make_pc,
                                      ReceiveLimits limits) {
    // The callable serves many transfers, so `blocking`, `make_pc` and `limits` are copied into
    // each coroutine and not moved out.
    return [blocking = std::move(blocking), make_pc = std::move(make_pc),
            limits](std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid owner, P2pFile file,
                    std::filesystem::path destination, SessionRx messages, Finalize finalize) {
        // Taken from the engine before `engine` is moved into the coroutine. One strand per
        // transfer means that its steps never run at the same time, which `LinkFeed` relies on.
        auto strand = asio::make_strand(engine->executor());
        asio::co_spawn(strand,
                       receive_with_finalize(std::move(engine), transfer_id, owner, std::move(file),
                                             std::move(destination), std::move(messages),
                                             std::move(finalize), blocking, make_pc, limits),
                       asio::detached);
    };
}

} // namespace qz::client::p2p
