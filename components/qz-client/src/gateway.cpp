/*
 * Keeps one connection to the gateway alive in a background coroutine and reports what happens
 * through a callback. The task dials, runs a receiving and a sending loop side by side until one
 * of them ends, and then waits and dials again unless the server refused the login. The handle and
 * the task share a frame queue, a reconnect signal and flags; dropping the handle ends the task.
 * The coroutine runs on a strand, while the handle reaches it through the queue, the signal,
 * atomics and posted work.
 */
#include "qz/client/gateway.hpp"

#include "detail/gateway_queue.hpp"
#include "detail/gateway_socket.hpp"
#include "detail/module_log.hpp"
#include "detail/gateway_wake.hpp"
#include "qz/protocol/text.hpp"
#include "qz/client/api.hpp"
#include "qz/protocol/models/identity.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <spdlog/spdlog.h>

#include <cstring>
#include <random>

namespace qz::client::gateway {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace json = qz::protocol::json;
using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;
using qz::protocol::Member;
using qz::protocol::transport::Frames;

namespace detail {

// Owned jointly by the handle and the running coroutine, so either may go first. The handle sets
// `aborted`, the coroutine's exit sets `finished`.
struct TaskShared {
    explicit TaskShared(const asio::any_io_executor& ex) : strand(asio::make_strand(ex)) {}

    // Cancellation signals are not thread-safe, so both the task and the emit run here.
    asio::strand<asio::any_io_executor> strand;
    std::shared_ptr<FrameQueue> queue = std::make_shared<FrameQueue>();
    Notify reconnect;
    asio::cancellation_signal cancel; // emitted on the strand only
    std::atomic<bool> aborted{false};
    std::atomic<bool> finished{false};
};

} // namespace detail

namespace {

constexpr auto kHeartbeat = 30s;
// 60 s, two heartbeat intervals.
constexpr auto kSilence = 2 * kHeartbeat;
constexpr auto kConnectLimit = 10s;
constexpr auto kFirstDelay = 1s;
constexpr auto kMaxDelay = 30s;

spdlog::logger& log() {
    static const std::shared_ptr<spdlog::logger> logger = qz::client::detail::module_logger("qz_client::gateway");
    return *logger;
}


// The array of five holds four letters and the literal's closing zero, which is not compared.
// Fewer than four bytes give false before memcmp could read past them.
bool has_magic(std::span<const std::uint8_t> bytes, const char (&magic)[5]) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

// After `lost` the task dials again; after `refused` it stops for good.
enum class End { lost, refused };

class Task {
public:
    Task(std::shared_ptr<detail::TaskShared> shared, GatewayLogin login, GatewayCallback callback,
         std::shared_ptr<Clock> clock)
        : shared_(std::move(shared)), address_(gateway_address(login.gateway_url)),
          authorization_(std::move(login.authorization)),
          secret_(qz::protocol::transport::as_bytes(login.token)), callback_(std::move(callback)),
          clock_(std::move(clock)) {}

    // Returns only when the login is refused; a cancellation leaves it by exception. Everything
    // else, a timeout too, goes round the loop.
    asio::awaitable<void> run() {
        auto delay = std::chrono::duration_cast<Clock::duration>(kFirstDelay);
        std::uint32_t attempt = 0;
        for (;;) {
            report(ConnectionStatus::connecting);
            // The signal's waiter goes first, so that it is in place once the attempt runs.
            auto raced = co_await (shared_->reconnect.wait() || clock_->sleep_until(clock_->now() + kConnectLimit) ||
                                   detail::connect(address_, authorization_));
            // A reconnect request during dialling abandons that attempt and starts another at
            // once, without a wait, a "disconnected" report or a change to the delay.
            if (raced.index() == 0)
                continue;
            if (raced.index() == 1) {
                log().debug("gateway connect timed out");
            } else if (auto& result = std::get<2>(raced); !result) {
                // The same login would be rejected again, so there is no retry.
                if (result.error().http_status == 401u) {
                    report(ConnectionStatus::unauthorized);
                    co_return;
                }
                log().debug("gateway connect failed error=\"{}\"", result.error().text);
            } else {
                // A connection that came up clears the history: when it is lost later, the first
                // retry is again attempt 1 after 1 s.
                delay = kFirstDelay;
                attempt = 0;
                report(ConnectionStatus::connected);
                auto conn = std::move(*result);
                auto end = co_await run_session(conn);
                conn.ws.reset(); // dropped now, not after the back-off wait
                if (end == End::refused) {
                    report(ConnectionStatus::unauthorized);
                    co_return;
                }
            }
            report(ConnectionStatus::disconnected);
            // Frames meant for the ended connection are not carried over to the next.
            shared_->queue->clear();
            ++attempt;
            report(RetryInfo{attempt, static_cast<std::uint64_t>(
                                          std::chrono::duration_cast<std::chrono::milliseconds>(delay).count())});
            // The wait doubles after each failure up to the limit: 1, 2, 4, 8, 16, 30, 30 s. A
            // reconnect request cuts it short and puts the delay back to 1 s, but the attempt
            // count goes on.
            auto waited = co_await (shared_->reconnect.wait() || clock_->sleep_until(clock_->now() + delay));
            if (waited.index() == 0)
                delay = kFirstDelay;
            else
                delay = std::min<Clock::duration>(delay * 2, kMaxDelay);
        }
    }

private:
    // State of a single connection, used by both loops without a lock because they run on the same
    // strand. It is filled by position in run_session, so the order of the fields matters.
    struct Session {
        detail::WebSocket& ws;
        Frames inbound;
        Frames outbound;
        Clock::time_point last_received;
        // The roster arrives ahead of "ready" and is kept here until that event can carry it.
        std::optional<std::vector<Member>> pending_roster;
        bool ready = false;
    };

    void report(GatewayUpdate update) {
        // Checked before each call, so no new callback starts once the flag is seen; one already
        // running still finishes.
        if (shared_->aborted)
            return;
        try {
            callback_(std::move(update));
        } catch (...) {
            // The callback has no way to report a failure; the task carries on.
        }
    }

    asio::awaitable<End> run_session(detail::Connected& conn) {
        Session s{*conn.ws, Frames(secret_.view(), conn.stream_id, true), Frames(secret_.view(), conn.stream_id, false),
                  clock_->now(), std::nullopt, false};
        // Pings and pongs also count as signs of life. The callback refers to `s`, so the socket
        // must not be read after this function returns; run() drops it right away.
        conn.ws->control_callback([&](beast::websocket::frame_type, beast::string_view) {
            s.last_received = clock_->now();
        });
        // The first loop to end cancels the other, and its result decides what run() does next.
        auto ended = co_await (receive(s) || transmit(s));
        co_return ended.index() == 0 ? std::get<0>(ended) : std::get<1>(ended);
    }

    // Serves the socket's messages until the connection ends.
    asio::awaitable<End> receive(Session& s) {
        for (;;) {
            beast::flat_buffer buffer;
            // Errors come back as values here, so a broken connection becomes a result instead of
            // an exception.
            auto [err, n] = co_await s.ws.async_read(buffer, asio::as_tuple(asio::use_awaitable));
            if (err) {
                if (err == beast::websocket::error::closed) {
                    auto code = s.ws.reason().code;
                    // Only these two close codes stop the task; any other close leads to a retry.
                    if (code == 4001 || code == 4003)
                        co_return End::refused;
                }
                co_return End::lost;
            }
            s.last_received = clock_->now();
            // Every message of the server is a sealed binary message.
            if (s.ws.got_text())
                co_return End::lost;
            auto data = buffer.data();
            auto opened = s.inbound.decode({static_cast<std::uint8_t*>(data.data()), data.size()});
            if (!opened)
                co_return End::lost;
            // Two kinds of message are marked by their first four bytes; the rest must be text
            // events.
            if (has_magic(*opened, "QZP1") || has_magic(*opened, "QZR1")) {
                if (!on_payload(s, *opened))
                    co_return End::lost;
                continue;
            }
            std::string_view text(reinterpret_cast<const char*>(opened->data()), opened->size());
            if (!qz::protocol::text::is_utf8(text))
                co_return End::lost;
            on_event(s, text);
        }
    }

    // Sends queued frames and heartbeats; ends the connection when it has been silent too long.
    asio::awaitable<End> transmit(Session& s) {
        // Ticks lie on a fixed 30 s grid from the start of the session; received data does not
        // shift them.
        auto next_tick = s.last_received + kHeartbeat;
        std::minstd_rand pick(std::random_device{}());
        for (;;) {
            bool tick = clock_->now() >= next_tick;
            bool frame = !shared_->queue->empty();
            if (!tick && !frame) {
                // Which of the two ended the wait does not matter, as both conditions are tested
                // afresh in the next round.
                co_await (clock_->sleep_until(next_tick) || shared_->queue->wait_nonempty());
                continue;
            }
            // Neither source may starve the other.
            if (tick && frame)
                tick = pick() % 2 == 0;
            // When both are due a random bit picks one, and the other is still due in the next
            // round.
            if (tick) {
                next_tick += kHeartbeat;
                // Silence is tested at ticks only. With nothing received since 0 s, the tick at 30
                // s sends a heartbeat and one running just after 60 s ends the connection; exactly
                // 60 s still passes.
                if (clock_->now() - s.last_received > kSilence)
                    co_return End::lost;
                // This loop does all the sending, one frame after another, since Beast allows only
                // one pending write on a socket.
                if (!co_await detail::send(s.ws, s.outbound, ClientFrame{ClientFrame::Heartbeat{}}))
                    co_return End::lost;
            } else if (auto f = shared_->queue->try_pop()) {
                if (!co_await detail::send(s.ws, s.outbound, *f))
                    co_return End::lost;
            }
        }
    }

    // A roster before "ready", a presence batch after it; false ends the connection.
    bool on_payload(Session& s, std::span<const std::uint8_t> bytes) {
        // Once ready, only presence batches matter: a payload with the other mark is skipped, and
        // a batch that can't be decoded ends the connection.
        if (s.ready) {
            if (!has_magic(bytes, "QZP1"))
                return true;
            auto pairs = decode_presence(bytes);
            if (!pairs)
                return false;
            for (const auto& [user, online] : *pairs)
                report(ServerEvent{ServerEvent::PresenceUpdate{user, online, false}});
            return true;
        }
        // The first roster counts; further payloads before "ready" are ignored.
        if (s.pending_roster)
            return true;
        s.pending_roster = decode_roster(bytes);
        return s.pending_roster.has_value();
    }

    void on_event(Session& s, std::string_view text) {
        auto event = qz::protocol::gateway::read_server_event(text);
        // An event that can't be read is logged and skipped, so one unfamiliar event does not cost
        // the connection.
        if (!event) {
            log().warn("unknown gateway event error=\"{}\"", event.error().to_string());
            return;
        }
        // Not reported; receive() has already noted the time of its arrival.
        if (event->get<ServerEvent::HeartbeatAck>())
            return;
        if (auto* ready = event->get<ServerEvent::Ready>()) {
            // The early roster replaces the event's member list. Without one, the members in the
            // event stay as they are.
            if (s.pending_roster) {
                ready->payload.members = std::move(*s.pending_roster);
                s.pending_roster.reset();
            }
            s.ready = true;
        }
        report(std::move(*event));
    }

    std::shared_ptr<detail::TaskShared> shared_;
    std::string address_;
    std::string authorization_;
    qz::protocol::transport::SecretBytes secret_;
    GatewayCallback callback_;
    std::shared_ptr<Clock> clock_;
};

} // namespace

// Adds the query with its own "?", so the given URL must not have one.
std::string gateway_address(std::string_view gateway_url) {
    return std::string(gateway_url) + "?roster=gzip-v1&presence=batch-v1&devices=v1&idle=v1";
}

void GatewaySender::send(ClientFrame frame) const { queue_->push(std::move(frame)); }

GatewayHandle::GatewayHandle(std::shared_ptr<detail::TaskShared> s) : shared_(std::move(s)) {}
GatewayHandle::GatewayHandle(GatewayHandle&&) noexcept = default;

GatewayHandle& GatewayHandle::operator=(GatewayHandle&& other) noexcept {
    if (this != &other) {
        // Takes over the old state and ends that task when the block closes, by then with the new
        // state in place. The self-check keeps a handle from ending its own task.
        GatewayHandle gone(std::move(*this));
        shared_ = std::move(other.shared_);
    }
    return *this;
}

GatewayHandle::~GatewayHandle() {
    // A moved-from handle has nothing to end.
    if (!shared_)
        return;
    // Set first, so that reports stop even before the cancellation gets its turn on the strand.
    // The destructor does not wait for the task; the posted work keeps the shared state alive
    // until it has run.
    shared_->aborted = true;
    shared_->queue->close();
    asio::post(shared_->strand, [s = shared_] { s->cancel.emit(asio::cancellation_type::terminal); });
}

void GatewayHandle::send(ClientFrame frame) const { shared_->queue->push(std::move(frame)); }
// The sender gets the queue alone, so it does not keep the connection going once the handle is
// dropped.
GatewaySender GatewayHandle::sender() const { return GatewaySender(shared_->queue); }
// Acts only while the task is dialling or waiting to retry. During a running session nobody
// listens for the signal, and it is not kept for later.
void GatewayHandle::reconnect_now() const { shared_->reconnect.notify_waiters(); }
bool GatewayHandle::finished() const { return shared_->finished; }

GatewayHandle spawn_gateway(const asio::any_io_executor& executor, GatewayLogin login, GatewayCallback callback,
                            GatewayOptions options) {
    auto shared = std::make_shared<detail::TaskShared>(executor);
    auto task = std::make_shared<Task>(shared, std::move(login), std::move(callback), std::move(options.clock));
    asio::co_spawn(
        shared->strand,
        [task, shared]() -> asio::awaitable<void> {
            detail::OnExit done{[&] {
                // Runs on a normal return, an exception and a cancellation alike, so `finished`
                // becomes true however the task ends.
                shared->queue->close();
                shared->finished = true;
            }};
            co_await task->run();
        },
        asio::bind_cancellation_slot(shared->cancel.slot(), asio::detached));
    return GatewayHandle(std::move(shared));
}

GatewayHandle spawn_gateway(const ApiClient& api, GatewayCallback callback, GatewayOptions options) {
    return spawn_gateway(api.executor(), {api.gateway_url(), api.auth_header(), api.token()},
                         std::move(callback), std::move(options));
}

} // namespace qz::client::gateway
