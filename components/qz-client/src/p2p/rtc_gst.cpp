// The WebRTC stack on GStreamer's webrtcbin. Its signals arrive on GStreamer's threads; each
// callback holds a weak pointer to its owner, never waits, and hands results to Asio: handler
// calls through the connection's strand, operation results and channel events through
// channels that are safe to fill from any thread.
#include "p2p/gst_driver.hpp"
#include "p2p/p2p_common.hpp"
#include "qz/client/p2p/rtc.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#define GST_USE_UNSTABLE_API
#include <algorithm>
#include <atomic>
#include <charconv>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <ifaddrs.h>
#include <limits>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <set>
#include <string_view>
#include <thread>

namespace qz::client::rtc {

namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using p2p::LinkEvent;

// A send completes at once while the channel holds at most this many unsent bytes, and
// otherwise waits until the buffer has drained below the low mark: a fast reader of a large
// file must not pile the whole file up in the stack.
constexpr std::uint64_t kSendHighWater = 1u << 20;
// Each channel gets this same mark as its buffered-amount-low-threshold, so the stack signals a
// drain at the 262144 bytes that wait_for_room compares with. The gap up to the 1048576 bytes of
// the high mark keeps a sender from stopping and waking again for each small message.
constexpr std::uint64_t kSendLowWater = 256u << 10;
// Channel events are produced on GStreamer threads, which must never wait: the queue is
// unbounded and the send pacing above bounds what a peer can make us hold.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
// How long `close` lets the channels' closing handshakes run before the pipeline stops, so
// that the peer learns of the close instead of waiting for its own time-outs.
constexpr std::chrono::milliseconds kCloseGrace{1000};

using Signal = asio::experimental::concurrent_channel<void(error_code)>;
using EventQueue =
    asio::experimental::concurrent_channel<void(error_code, std::optional<LinkEvent>)>;

template <class T> using Err = qz::Result<T, std::string>;

// Fits functions whose result is Err<void>; those that return a value build qz::unexpected
// themselves, since this type does not carry over to theirs.
Err<void> fail(std::string text) {
    return qz::unexpected(std::move(text));
}

// Takes over the error: the message is copied before g_clear_error frees it and sets the caller's
// pointer to null. A null error, or one without a message, gives the fallback text.
std::string take_error(GError*& error, std::string_view fallback) {
    std::string text = error && error->message ? error->message : std::string(fallback);
    g_clear_error(&error);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Settings

struct BindAddr {
    asio::ip::address host;
    std::uint16_t port = 0;
};

// Splits "host:port" or "[host]:port" and parses the host as a literal IP address; names are not
// resolved. Success means that the whole text was used up, with nothing left after the port.
Err<BindAddr> parse_bind_addr(std::string_view text) {
    const auto bad = [&] {
        return qz::unexpected("invalid local address: " + std::string(text));
    };
    // Both views point into text, so they are good only while the caller's string lives; the host
    // is copied when it is parsed.
    std::string_view host;
    std::string_view port;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        // The size test comes before the index, so text that ends with the bracket is refused
        // without reading past its end. For "[::1]" the bracket is at 4 and the size is 5, so 4 +
        // 1 >= 5 returns the error.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return bad();
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        // The last colon is taken, so an IPv6 address without brackets still splits here; the
        // family check below then refuses it.
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return bad();
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    BindAddr out;
    boost::system::error_code ec;
    out.host = asio::ip::make_address(std::string(host), ec);
    // Brackets and IPv6 must go together: a bracketed IPv4 address and a bare IPv6 address are
    // both errors.
    if (ec || (text.starts_with('[') != out.host.is_v6()))
        return bad();
    // from_chars checks the range of the 16-bit target, so "70000" fails as out of range. It stops
    // at the first character that is not a digit, so for "80x" end falls short of the end of the
    // text and the address is refused.
    const auto [end, perr] = std::from_chars(port.data(), port.data() + port.size(), out.port);
    if (port.empty() || perr != std::errc() || end != port.data() + port.size())
        return bad();
    return out;
}

// Every up, non-loopback address of the wanted family.
std::vector<std::string> local_addresses(bool v6) {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    // A failed lookup gives an empty list, the same as a host with no fitting address; the caller
    // cannot tell the two apart.
    if (getifaddrs(&list) != 0)
        return out;
    for (auto* i = list; i; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, so this test must come before
        // sa_family is read below.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        char buf[INET6_ADDRSTRLEN] = {};
        if (!v6 && i->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, buf,
                      sizeof buf);
        } else if (v6 && i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
            // A link-local address is usable only together with its interface scope, which the
            // text from inet_ntop does not carry.
            if (IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr))
                continue;
            inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        } else {
            continue;
        }
        out.emplace_back(buf);
    }
    // The entries were copied out as text, so nothing in the result points into the list freed
    // here.
    freeifaddrs(list);
    return out;
}

// What the ICE agent is told: which transports, which local addresses (none: the agent's own
// choice), and one port for all or 0.
struct IceBinding {
    bool udp = true;
    bool tcp = true;
    std::vector<std::string> addresses;
    std::uint16_t port = 0;
};

// Merges the UDP and TCP lists into the single binding the agent takes: a transport is on when its
// list has entries, equal addresses are kept once in the order first seen, and the ports must
// agree. One unreadable entry fails the whole configuration.
Err<IceBinding> ice_binding(const Config& config) {
    IceBinding out;
    out.udp = !config.udp_addrs.empty();
    out.tcp = !config.tcp_addrs.empty();
    if (!out.udp && !out.tcp)
        return qz::unexpected(std::string("no local address for ICE"));
    std::set<std::string> seen;
    // Optional, so that "no address seen yet" differs from port 0. An entry with port 0 followed
    // by one with port 5000 is therefore a conflict, not a wildcard that gives way.
    std::optional<std::uint16_t> port;
    for (const auto* list : {&config.udp_addrs, &config.tcp_addrs}) {
        for (const auto& text : *list) {
            auto addr = parse_bind_addr(text);
            if (!addr)
                return qz::unexpected(std::move(addr).error());
            // The agent binds every address of both transports on one port range.
            if (port && *port != addr->port)
                return qz::unexpected("local addresses with different ports: " + text);
            port = addr->port;
            std::vector<std::string> hosts;
            // The unspecified address stands for the host's current addresses of that family and
            // is expanded here. An address written out is passed on as it is, so the loopback
            // filter of local_addresses does not apply to it.
            if (addr->host.is_unspecified())
                hosts = local_addresses(addr->host.is_v6());
            else
                hosts.push_back(addr->host.to_string());
            // The set stores a copy of the text, which leaves h whole for the move into the
            // ordered list. An address named for both UDP and TCP thus reaches the agent once.
            for (auto& h : hosts)
                if (seen.insert(h).second)
                    out.addresses.push_back(std::move(h));
        }
    }
    out.port = port.value_or(0);
    return out;
}

// "stun:host:port" -> "stun://host:port"; TURN with the credentials in the user part, as the
// GStreamer agent wants them. Nothing for other schemes.
std::optional<std::string> gst_ice_uri(const std::string& url, const IceServer& server,
                                       bool& turn) {
    // Without a colon there is no scheme to go by, and the caller skips such an entry just like
    // one with an unknown scheme.
    const auto colon = url.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string scheme = url.substr(0, colon);
    // URI schemes are case-insensitive; the ASCII function keeps the result independent of the
    // process locale.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    std::string rest = url.substr(colon + 1);
    if (rest.starts_with("//"))
        rest.erase(0, 2);
    if (scheme == "stun" || scheme == "stuns") {
        turn = false;
        return "stun://" + rest.substr(0, rest.find('?'));
    }
    if (scheme == "turn" || scheme == "turns") {
        turn = true;
        // User name and password go into the user part of a URI, where a ':' or '@' of their own
        // would move its borders. With no characters exempted, "a:b@c" becomes "a%3Ab%40c".
        auto escape = [](const std::string& s) {
            gchar* e = g_uri_escape_string(s.c_str(), nullptr, FALSE);
            std::string out = e;
            g_free(e);
            return out;
        };
        // Unlike for STUN, the query stays on, so a "?transport=tcp" still reaches the agent. The
        // scheme is the lower-cased one.
        return scheme + "://" + escape(server.username) + ":" + escape(server.credential) + "@" +
               rest;
    }
    return std::nullopt;
}

// The host of a "stun://host:port" address, without the port.
std::string stun_host(std::string_view uri) {
    // The min keeps remove_prefix within the text, as removing more characters than the view holds
    // is undefined.
    uri.remove_prefix(std::min(uri.size(), std::string_view("stun://").size()));
    // An IPv6 host has colons of its own, so it is cut after its closing bracket, brackets
    // included, and not at the first colon.
    if (uri.starts_with('['))
        return std::string(uri.substr(0, uri.find(']') + 1));
    return std::string(uri.substr(0, uri.find(':')));
}

// ---------------------------------------------------------------------------------------------
// SDP

struct SdpInfo {
    std::vector<std::string> mids; // by media line; empty text where there is none
    // The session's value if it has one, otherwise that of the first media section that has one;
    // empty when neither exists.
    std::string ufrag;
};

struct SdpDeleter {
    void operator()(GstSDPMessage* m) const { gst_sdp_message_free(m); }
};
using SdpPtr = std::unique_ptr<GstSDPMessage, SdpDeleter>;

// Turns text into an owned message and refuses what is too bare to be a description, so that
// set_description can report bad text before it changes anything.
Err<SdpPtr> parse_sdp(const std::string& text) {
    GstSDPMessage* msg = nullptr;
    const GstSDPResult parsed = gst_sdp_message_new_from_text(text.c_str(), &msg);
    SdpPtr owned(msg); // the message is made before parsing, so a failed parse leaves one too
    if (parsed != GST_SDP_OK || !msg)
        return qz::unexpected(std::string("invalid SDP"));
    // The parser takes nearly anything; a description needs at least these.
    const gchar* version = gst_sdp_message_get_version(msg);
    // The version is compared as text and must be exactly "0". The session id is looked at as
    // well, because it shows whether an origin line was really filled in.
    if (!version || std::string_view(version) != "0" || !gst_sdp_message_get_origin(msg) ||
        !gst_sdp_message_get_origin(msg)->sess_id)
        return qz::unexpected(std::string("invalid SDP: no version or origin line"));
    if (gst_sdp_message_medias_len(msg) == 0)
        return qz::unexpected(std::string("invalid SDP: no media section"));
    return owned;
}

SdpInfo sdp_info(const GstSDPMessage* msg) {
    SdpInfo out;
    if (const gchar* u = gst_sdp_message_get_attribute_val(msg, "ice-ufrag"))
        out.ufrag = u;
    for (guint i = 0; i < gst_sdp_message_medias_len(msg); ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(msg, i);
        const gchar* mid = gst_sdp_media_get_attribute_val(media, "mid");
        // A section without a mid still gets an entry, so that the position in mids equals the
        // media line index. add_ice_candidate and on_ice_candidate both translate between the two
        // by that position.
        out.mids.emplace_back(mid ? mid : "");
        // Runs for later sections only while nothing has been found, so the first value wins. With
        // everything bundled on one transport, the sections share it.
        if (out.ufrag.empty())
            if (const gchar* u = gst_sdp_media_get_attribute_val(media, "ice-ufrag"))
                out.ufrag = u;
    }
    return out;
}

std::string sdp_text(const GstSDPMessage* msg) {
    // The text is allocated with GLib's allocator, so it is copied and then released with g_free;
    // g_free takes null as well.
    gchar* text = gst_sdp_message_as_text(msg);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Promises: the reply structure, copied, or the error text.

struct StructureDeleter {
    void operator()(GstStructure* s) const { gst_structure_free(s); }
};

// A set error means failure whatever value holds. An operation that succeeds with nothing to tell
// leaves both empty, which is enough for set_description, while create insists on a value.
struct Reply {
    std::optional<std::string> error;
    std::shared_ptr<GstStructure> value; // may be empty on success
};
using ReplyChannel = asio::experimental::concurrent_channel<void(error_code, Reply)>;

// User data of one promise, living on the heap until the promise's destroy notification deletes
// it. It shares the channel with the waiting coroutine, so either side may go first.
struct PromiseOp {
    std::shared_ptr<ReplyChannel> channel;
    std::atomic<bool> done{false};
    void finish(Reply r) {
        // The first outcome wins: after a reply, the finish from the destroy notification finds
        // done set and sends nothing.
        if (!done.exchange(true))
            channel->try_send(error_code{}, std::move(r));
    }
};

// A promise whose outcome reaches the returned channel exactly once, also when the promise is
// dropped without a reply.
std::pair<GstPromise*, std::shared_ptr<ReplyChannel>> make_promise(asio::any_io_executor ex) {
    // Room for one entry lets the result be stored even when it arrives before the coroutine has
    // begun to receive; try_send then succeeds without a receiver.
    auto channel = std::make_shared<ReplyChannel>(ex, 1);
    auto* op = new PromiseOp{channel};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
            Reply r;
            // Does not block here: the change function runs once the promise has left its pending
            // state, so this only reads the result.
            const GstPromiseResult result = gst_promise_wait(p);
            if (result == GST_PROMISE_RESULT_REPLIED) {
                if (const GstStructure* s = gst_promise_get_reply(p)) {
                    if (gst_structure_has_field(s, "error")) {
                        GError* error = nullptr;
                        // The structure hands out a copy of its error, which take_error reads and
                        // frees.
                        gst_structure_get(s, "error", G_TYPE_ERROR, &error, nullptr);
                        r.error = take_error(error, "WebRTC operation failed");
                    } else {
                        // The reply belongs to the promise and goes away with it, so the
                        // coroutine, which may resume later, gets its own copy.
                        r.value.reset(gst_structure_copy(s), StructureDeleter{});
                    }
                }
            } else {
                r.error = result == GST_PROMISE_RESULT_INTERRUPTED ? "WebRTC operation interrupted"
                                                                   : "WebRTC operation expired";
            }
            static_cast<PromiseOp*>(data)->finish(std::move(r));
        },
        op,
        [](gpointer data) {
            auto* op = static_cast<PromiseOp*>(data);
            // Runs when the last reference to the promise is dropped. If no reply came first, this
            // text is what ends the coroutine's wait; without it the wait would have no end.
            op->finish(Reply{"the peer connection has gone", {}});
            delete op;
        });
    // The caller owns one reference to the promise and must drop it after emitting the signal, or
    // the destroy notification above cannot run.
    return {promise, channel};
}

// The channel is taken by reference across a suspension, so the caller must keep its pointer alive
// until the await is over; the callers here hold it in their own coroutine frames.
asio::awaitable<Reply> receive(const std::shared_ptr<ReplyChannel>& channel) {
    auto [ec, reply] = co_await channel->async_receive(asio::as_tuple(asio::use_awaitable));
    // A receive that fails, for instance because it was cancelled, is folded into the same error
    // field, so callers have one thing to check.
    if (ec)
        reply.error = ec.message();
    co_return reply;
}

// ---------------------------------------------------------------------------------------------
// Data channels

// What a channel's signal callbacks reach; holds no GStreamer object.
class ChannelState {
public:
    explicit ChannelState(const asio::any_io_executor& ex)
        : queue_(ex, kUnbounded), ended_signal_(std::make_shared<Signal>(ex)) {}

    // May be called both by the on-open signal and by the ready-state check in the GstDataChannel
    // constructor; opened_ turns that into one event. After the end it does nothing.
    void open() {
        std::lock_guard lock(mu_);
        if (opened_ || ended_)
            return;
        opened_ = true;
        queue_.try_send(error_code{}, LinkEvent::open());
    }
    // What arrives after the end is dropped, which keeps the closed event the last one a reader
    // sees. The lock also keeps the queue's order in step with ended_.
    void message(LinkEvent ev) {
        std::lock_guard lock(mu_);
        if (!ended_)
            queue_.try_send(error_code{}, std::move(ev));
    }
    // Closed, then the end of the queue; wakes every waiting sender.
    void end() {
        // The waiters are moved out under the lock and closed after it is released, so no other
        // object's work is done while mu_ is held.
        std::vector<std::shared_ptr<Signal>> waiters;
        {
            std::lock_guard lock(mu_);
            // Several paths lead here: on-close, on-error, the connection's end_channels and the
            // channel's destructor. The first one does the work.
            if (ended_)
                return;
            ended_ = true;
            queue_.try_send(error_code{}, LinkEvent::closed());
            queue_.try_send(error_code{}, std::nullopt);
            waiters.swap(waiters_);
        }
        // A closed signal stays closed, so a sender that has its waiter but has not begun to
        // receive still returns at once when it does.
        for (auto& w : waiters)
            w->close();
        ended_signal_->close();
    }
    // Closes once the channel has ended.
    std::shared_ptr<Signal> ended_signal() const { return ended_signal_; }
    void drained() {
        std::vector<std::shared_ptr<Signal>> waiters;
        {
            // Each waiter serves one wait: the list is emptied here, and a sender that has to wait
            // again asks for a new one.
            std::lock_guard lock(mu_);
            waiters.swap(waiters_);
        }
        for (auto& w : waiters)
            w->close();
    }
    // A signal that closes once the send buffer drains or the channel ends; none when ended.
    std::shared_ptr<Signal> waiter(const asio::any_io_executor& ex) {
        // Checking ended_ and adding to the list happen under one lock, so end cannot slip in
        // between and leave a waiter that nobody would close.
        std::lock_guard lock(mu_);
        if (ended_)
            return nullptr;
        return waiters_.emplace_back(std::make_shared<Signal>(ex));
    }
    bool ended() {
        std::lock_guard lock(mu_);
        return ended_;
    }
    // True for the first caller only. The queue gives each event to one receiver, so two readers
    // would split the stream between them.
    bool take() { return !taken_.exchange(true); }
    EventQueue& queue() { return queue_; }

private:
    // Guards opened_, ended_ and waiters_, and keeps what is put into queue_ in order. taken_ is
    // atomic and ended_signal_ is set once in the constructor, so both do without it.
    std::mutex mu_;
    EventQueue queue_;
    bool opened_ = false;
    bool ended_ = false;
    std::atomic<bool> taken_{false};
    std::vector<std::shared_ptr<Signal>> waiters_;
    std::shared_ptr<Signal> ended_signal_;
};

class ChannelEvents final : public p2p::LinkEventSource {
public:
    explicit ChannelEvents(std::shared_ptr<ChannelState> state) : state_(std::move(state)) {}
    asio::awaitable<std::optional<LinkEvent>> next() override {
        // Null from the start when another source already took the stream, and null again once the
        // stream has ended; both cases answer at once.
        if (!state_)
            co_return std::nullopt;
        auto [ec, ev] = co_await state_->queue().async_receive(asio::as_tuple(asio::use_awaitable));
        // The empty entry queued by ChannelState::end finishes the stream, as does a failed
        // receive. Dropping the state makes further calls return at once instead of waiting on a
        // queue that gets no more entries.
        if (ec || !ev) {
            state_.reset();
            co_return std::nullopt;
        }
        co_return ev;
    }

private:
    std::shared_ptr<ChannelState> state_;
};

class GstPeerConnection;

// Ownership runs one way: a channel holds its connection strongly, while the connection's list
// holds channels weakly, so no cycle keeps both alive. The signal callbacks hold the ChannelState
// and not this object, and so does an event source, which can still read queued events after the
// channel is gone.
class GstDataChannel final : public DataChannel {
public:
    GstDataChannel(std::shared_ptr<GstPeerConnection> pc, GstWebRTCDataChannel* channel,
                   asio::any_io_executor ex);
    ~GstDataChannel() override;

    // g_object_get hands out a fresh copy of the string, freed here once it is in the result.
    std::string label() const override {
        gchar* label = nullptr;
        g_object_get(channel_, "label", &label, nullptr);
        std::string out = label ? label : "";
        g_free(label);
        return out;
    }
    std::unique_ptr<p2p::LinkEventSource> events() override {
        // The first call gets the stream; a later one gets a source that ends at its first next().
        return std::make_unique<ChannelEvents>(state_->take() ? state_ : nullptr);
    }
    // Only begins the close. Readers learn of it when the stack reports on-close and
    // ChannelState::end queues the closed event.
    void close() override { gst_webrtc_data_channel_close(channel_); }
    void close_if_open() {
        if (!state_->ended())
            gst_webrtc_data_channel_close(channel_);
    }

    asio::awaitable<qz::Result<void, std::string>> send_text(std::string text) override {
        if (state_->ended())
            co_return fail("data channel closed");
        // The stack's peer takes an empty message as a protocol error and ends the channel.
        if (text.empty())
            co_return fail("empty data channel message");
        GError* error = nullptr;
        if (!gst_webrtc_data_channel_send_string_full(channel_, text.c_str(), &error))
            co_return fail(take_error(error, "data channel send failed"));
        // The pacing follows the send, so the message is already handed over at this point. If the
        // channel ends during the wait, the call still returns success.
        co_await wait_for_room();
        co_return Err<void>();
    }
    asio::awaitable<qz::Result<void, std::string>> send_binary(p2p::Bytes data) override {
        if (state_->ended())
            co_return fail("data channel closed");
        if (data.empty())
            co_return fail("empty data channel message");
        // The payload is moved to the heap and lent to the GBytes without a copy. The stack may
        // hold it after this call returns; the free function deletes the vector with the last
        // reference, on whichever thread that happens.
        auto* vec = new p2p::Bytes(std::move(data));
        GBytes* bytes = g_bytes_new_with_free_func(
            vec->data(), vec->size(), [](gpointer v) { delete static_cast<p2p::Bytes*>(v); }, vec);
        GError* error = nullptr;
        const bool ok = gst_webrtc_data_channel_send_data_full(channel_, bytes, &error);
        // Gives up our own reference on success and failure alike, so it stands before the check
        // of ok.
        g_bytes_unref(bytes);
        if (!ok)
            co_return fail(take_error(error, "data channel send failed"));
        co_await wait_for_room();
        co_return Err<void>();
    }

    ChannelState& state() { return *state_; }

private:
    std::uint64_t buffered() const {
        guint64 amount = 0;
        g_object_get(channel_, "buffered-amount", &amount, nullptr);
        return amount;
    }
    asio::awaitable<void> wait_for_room() {
        // With 900000 bytes unsent the sender goes on at once. With 1500000 it registers a waiter,
        // and if the second look finds 200000, below the low mark of 262144, it leaves without
        // waiting.
        if (buffered() <= kSendHighWater)
            co_return;
        auto signal = state_->waiter(ex_);
        // Registered before the second look, so a drain in between is not missed.
        if (!signal || buffered() < kSendLowWater)
            co_return;
        // The result does not matter: the signal carries no value and completes with an error when
        // it is closed, by a drain or by the channel's end. as_tuple keeps that error from being
        // thrown.
        co_await signal->async_receive(asio::as_tuple(asio::use_awaitable));
    }

    // Keeps the connection, and with it the pipeline, alive as long as the application holds a
    // channel.
    std::shared_ptr<GstPeerConnection> pc_;
    // A reference of its own, taken in the constructor and given up in the destructor.
    GstWebRTCDataChannel* channel_;
    asio::any_io_executor ex_;
    std::shared_ptr<ChannelState> state_;
    // Ids kept so that the destructor can disconnect the callbacks before it lets the channel go.
    std::vector<gulong> handlers_;
};

// Signal user data: a heap copy of a smart pointer, freed with the signal connection.
template <class P> gulong connect(gpointer instance, const char* signal, GCallback cb, P ptr) {
    // The callback gets the address of the copy as its last argument and must cast it to the same
    // P, as state_of and pc_of do. A mismatch would compile and read the wrong type.
    return g_signal_connect_data(
        instance, signal, cb, new P(std::move(ptr)),
        [](gpointer data, GClosure*) { delete static_cast<P*>(data); }, GConnectFlags(0));
}

using StatePtr = std::shared_ptr<ChannelState>;
StatePtr& state_of(gpointer data) {
    return *static_cast<StatePtr*>(data);
}

GstDataChannel::GstDataChannel(std::shared_ptr<GstPeerConnection> pc, GstWebRTCDataChannel* channel,
                               asio::any_io_executor ex)
    : pc_(std::move(pc)), channel_(GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel))),
      ex_(std::move(ex)), state_(std::make_shared<ChannelState>(ex_)) {
    // Without a threshold the low signal would come only when the buffer is empty, and a waiting
    // sender would let the line run dry.
    g_object_set(channel_, "buffered-amount-low-threshold", guint64{kSendLowWater}, nullptr);
    // The callbacks are connected before ready-state is read below. In the opposite order, an open
    // or close between the two steps would be missed.
    handlers_.push_back(connect(
        channel_, "on-open",
        G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer d) { state_of(d)->open(); }), state_));
    handlers_.push_back(connect(
        channel_, "on-close",
        G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer d) { state_of(d)->end(); }), state_));
    // An error ends the event stream like a close; an on-close that follows finds the state
    // already ended.
    handlers_.push_back(
        connect(channel_, "on-error",
                G_CALLBACK(+[](GstWebRTCDataChannel*, GError*, gpointer d) { state_of(d)->end(); }),
                state_));
    handlers_.push_back(
        connect(channel_, "on-message-string",
                G_CALLBACK(+[](GstWebRTCDataChannel*, const gchar* text, gpointer d) {
                    const std::string_view s = text ? text : "";
                    state_of(d)->message(LinkEvent::text(p2p::Bytes(s.begin(), s.end())));
                }),
                state_));
    handlers_.push_back(connect(
        channel_, "on-message-data",
        G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* bytes, gpointer d) {
            gsize size = 0;
            // g_bytes_get_data may return null for an empty block, so that case builds an empty
            // message and does no pointer arithmetic on null.
            const auto* data =
                bytes ? static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size)) : nullptr;
            state_of(d)->message(
                LinkEvent::binary(data ? p2p::Bytes(data, data + size) : p2p::Bytes{}));
        }),
        state_));
    handlers_.push_back(connect(
        channel_, "on-buffered-amount-low",
        G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer d) { state_of(d)->drained(); }), state_));
    // A channel the peer announced may be open before the callbacks above were connected.
    GstWebRTCDataChannelState ready{};
    // If on-open fires while this runs, both paths call open() and the state keeps one event. A
    // channel already closed gives its reader the closed event and the end of the stream.
    g_object_get(channel_, "ready-state", &ready, nullptr);
    if (ready == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
        state_->open();
    else if (ready == GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED)
        state_->end();
}

// ---------------------------------------------------------------------------------------------
// Peer connection

PeerConnectionState pc_state(GstWebRTCPeerConnectionState s) {
    // There is no default branch, so a compiler that checks switches can point out an enumerator
    // added later; until then such a value comes out as unspecified.
    switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return PeerConnectionState::new_;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerConnectionState::connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerConnectionState::connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return PeerConnectionState::disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerConnectionState::failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return PeerConnectionState::closed;
    }
    return PeerConnectionState::unspecified;
}

IceGatheringState gathering_state(GstWebRTCICEGatheringState s) {
    switch (s) {
    case GST_WEBRTC_ICE_GATHERING_STATE_NEW:
        return IceGatheringState::new_;
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING:
        return IceGatheringState::gathering;
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE:
        return IceGatheringState::complete;
    }
    return IceGatheringState::unspecified;
}

// Must be owned by a shared_ptr before start() or any channel is made: the signal callbacks hold
// weak pointers to it, and each channel holds a strong one, both obtained from shared_from_this.
class GstPeerConnection final : public PeerConnection,
                                public std::enable_shared_from_this<GstPeerConnection> {
public:
    // Takes over one reference to each of the two elements, which the destructor gives back. The
    // caller must not release them after this.
    GstPeerConnection(asio::any_io_executor ex, std::shared_ptr<Handler> handler,
                      GstElement* pipeline, GstElement* webrtc)
        : ex_(ex), strand_(asio::make_strand(ex)), handler_(std::move(handler)),
          pipeline_(pipeline), webrtc_(webrtc) {}

    ~GstPeerConnection() override {
        end_channels();
        // The last strong pointer may be the one a signal callback holds, so this can run on one
        // of the pipeline's own threads, which cannot wait for itself to stop. The lambda copies
        // the two pointers and not this, as the object is on its way out.
        detail::gst_driver_run([pipeline = pipeline_, webrtc = webrtc_] {
            // An element must be in the NULL state before its last reference goes.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(webrtc);
            gst_object_unref(pipeline);
        });
    }

    void start();

    // Only makes the description; nothing is applied until the caller passes it to
    // set_local_description.
    asio::awaitable<Err<SessionDescription>> create_offer() override {
        co_return co_await create("create-offer", "offer", SdpType::offer);
    }
    asio::awaitable<Err<SessionDescription>> create_answer() override {
        co_return co_await create("create-answer", "answer", SdpType::answer);
    }

    asio::awaitable<Err<void>> set_local_description(SessionDescription d) override {
        co_return co_await set_description("set-local-description", std::move(d), true);
    }
    asio::awaitable<Err<void>> set_remote_description(SessionDescription d) override {
        co_return co_await set_description("set-remote-description", std::move(d), false);
    }

    asio::awaitable<Err<void>> add_ice_candidate(IceCandidate c) override {
        if (closed_)
            co_return fail("the peer connection is closed");
        // The stack reports no verdict on a candidate; what it would drop is refused here.
        if (!c.candidate.empty() && !c.candidate.starts_with("candidate:") &&
            !c.candidate.starts_with("a=candidate:"))
            co_return fail("invalid ICE candidate: " + c.candidate);
        guint mline = 0;
        {
            // The lock covers the lookup in remote_ and is released before the signal below is
            // emitted, so a callback that locks mu_ cannot block on this thread's hold.
            std::lock_guard lock(mu_);
            if (!remote_)
                co_return fail("no remote description");
            // The line index wins over the mid when both are given.
            if (c.sdp_mline_index) {
                mline = *c.sdp_mline_index;
            } else if (c.sdp_mid) {
                // A mid becomes the position of its media section: with the mids "audio" and
                // "data", "data" gives 1. The search is exact and takes the first match.
                const auto& mids = remote_->mids;
                const auto it = std::find(mids.begin(), mids.end(), *c.sdp_mid);
                if (it == mids.end())
                    co_return fail("unknown media stream id: " + *c.sdp_mid);
                mline = static_cast<guint>(it - mids.begin());
            } else {
                co_return fail("ICE candidate without media stream id or line index");
            }
            // Applies to an index given by the peer as well as a looked-up one: with one media
            // section, 0 is the only index accepted.
            if (mline >= remote_->mids.size())
                co_return fail("media line index out of range: " + std::to_string(mline));
        }
        g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, c.candidate.c_str());
        co_return Err<void>();
    }

    std::optional<SessionDescription> local_description() const override {
        // The property hands out a copy, so it is freed below once its text has been taken.
        GstWebRTCSessionDescription* desc = nullptr;
        g_object_get(webrtc_, "local-description", &desc, nullptr);
        if (!desc)
            return std::nullopt;
        SessionDescription out{desc->type == GST_WEBRTC_SDP_TYPE_ANSWER ? SdpType::answer
                                                                        : SdpType::offer,
                               sdp_text(desc->sdp)};
        gst_webrtc_session_description_free(desc);
        return out;
    }

    Err<std::shared_ptr<DataChannel>> create_data_channel(const std::string& label,
                                                          const DataChannelInit& init) override {
        if (closed_)
            return qz::unexpected(std::string("the peer connection is closed"));
        GstStructure* options =
            gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, gboolean(init.ordered),
                              "protocol", G_TYPE_STRING, init.protocol.c_str(), nullptr);
        // Each limit is set only when the caller gave one; a field left out keeps the stack's
        // default.
        if (init.max_retransmits)
            gst_structure_set(options, "max-retransmits", G_TYPE_INT, int(*init.max_retransmits),
                              nullptr);
        if (init.max_packet_life_time)
            gst_structure_set(options, "max-packet-lifetime", G_TYPE_INT,
                              int(*init.max_packet_life_time), nullptr);
        // With a negotiated id the channel is not announced to the peer, so both sides must create
        // it with the same id.
        if (init.negotiated_id)
            gst_structure_set(options, "negotiated", G_TYPE_BOOLEAN, TRUE, "id", G_TYPE_INT,
                              int(*init.negotiated_id), nullptr);
        GstWebRTCDataChannel* channel = nullptr;
        g_signal_emit_by_name(webrtc_, "create-data-channel", label.c_str(), options, &channel);
        gst_structure_free(options);
        if (!channel)
            return qz::unexpected("cannot create data channel " + label);
        // The signal returned a reference of ours, and the wrapper takes another in its
        // constructor, so ours is dropped right after.
        auto out = wrap(channel);
        g_object_unref(channel);
        return std::shared_ptr<DataChannel>(std::move(out));
    }

    PeerConnectionState connection_state() const override { return state_; }
    bool closed() const { return closed_; }

    asio::awaitable<void> close() override {
        // The first caller does the closing and later ones return at once, even while it is still
        // under way. From here on, new descriptions, candidates and channels are refused.
        if (closed_.exchange(true))
            co_return;
        // Comes before the pipeline stops, because the closing handshakes need a running
        // transport.
        co_await close_channels();
        auto done = std::make_shared<Signal>(ex_);
        detail::gst_driver_run([pipeline = pipeline_, done] {
            // A peer that stopped reading leaves the SCTP encoder waiting for room while it
            // holds its pad's stream lock, which the state change needs: flushing wakes it.
            gst_element_send_event(pipeline, gst_event_new_flush_start());
            gst_element_set_state(pipeline, GST_STATE_NULL);
            done->close();
        });
        // Suspends until the driver's work is done without blocking a thread. If the signal was
        // closed before this line, the receive completes at once.
        co_await done->async_receive(asio::as_tuple(asio::use_awaitable));
        end_channels();
        state_ = PeerConnectionState::closed;
    }

    // Called on GStreamer threads.
    void on_ice_candidate(guint mline, const gchar* text) {
        IceCandidate c;
        c.candidate = text ? text : "";
        c.sdp_mline_index = static_cast<std::uint16_t>(mline);
        {
            // Runs on a GStreamer thread while set_description may be replacing local_ on an Asio
            // thread.
            std::lock_guard lock(mu_);
            if (local_) {
                // The mid is filled in only when the index has an entry with text; otherwise the
                // candidate goes out with its line index alone.
                if (mline < local_->mids.size() && !local_->mids[mline].empty())
                    c.sdp_mid = local_->mids[mline];
                if (!local_->ufrag.empty())
                    c.username_fragment = local_->ufrag;
            }
        }
        post([c = std::move(c)](Handler& h) mutable { h.on_ice_candidate(std::move(c)); });
    }
    void on_connection_state() {
        // The notification carries no value, so the property is read here. When changes follow
        // each other closely, two notifications may report the same, newest state.
        GstWebRTCPeerConnectionState s{};
        g_object_get(webrtc_, "connection-state", &s, nullptr);
        const auto state = pc_state(s);
        // Stored before the handler call is posted, so connection_state() asked from within the
        // handler is at least as recent as the state it was given.
        state_ = state;
        post([state](Handler& h) { h.on_connection_state_change(state); });
    }
    void on_gathering_state() {
        GstWebRTCICEGatheringState s{};
        g_object_get(webrtc_, "ice-gathering-state", &s, nullptr);
        const auto state = gathering_state(s);
        post([state](Handler& h) { h.on_ice_gathering_state_change(state); });
    }
    void on_data_channel(GstWebRTCDataChannel* channel) {
        // Wrapped here, on the signalling thread, and not in the posted call: the wrapper takes
        // its reference and connects its callbacks at once, and early messages queue up until the
        // handler asks for events().
        std::shared_ptr<DataChannel> dc = wrap(channel);
        post([dc = std::move(dc)](Handler& h) mutable { h.on_data_channel(std::move(dc)); });
    }

private:
    template <class F> void post(F f) {
        // Captures the handler and not the connection, so a call still pending does not extend the
        // connection's life. The strand keeps the calls in order and one at a time; a null handler
        // is skipped.
        asio::post(strand_, [h = handler_, f = std::move(f)]() mutable {
            if (h)
                f(*h);
        });
    }

    std::shared_ptr<GstDataChannel> wrap(GstWebRTCDataChannel* channel) {
        auto dc = std::make_shared<GstDataChannel>(shared_from_this(), channel, ex_);
        std::lock_guard lock(mu_);
        // Entries of released channels are swept out whenever a channel is added, so the list does
        // not grow with every channel ever made.
        std::erase_if(channels_, [](const auto& w) { return w.expired(); });
        channels_.push_back(dc);
        return dc;
    }

    // Starts every open channel's closing handshake and waits a little for them to end.
    asio::awaitable<void> close_channels() {
        using namespace asio::experimental::awaitable_operators;
        // Strong pointers are collected under the lock, so the channels live through the waits
        // below and the lock is not held across a suspension.
        std::vector<std::shared_ptr<GstDataChannel>> open;
        {
            std::lock_guard lock(mu_);
            for (auto& w : channels_)
                if (auto dc = w.lock(); dc && !dc->state().ended())
                    open.push_back(std::move(dc));
        }
        // One timer for the whole loop: the 1000 ms are shared, so if the first channel takes 400
        // ms, 600 ms are left for the others.
        asio::steady_timer grace(ex_, kCloseGrace);
        for (auto& dc : open) {
            dc->close_if_open();
            auto ended = dc->state().ended_signal();
            // Once the time is used up the loop stops; streams still open are ended by
            // end_channels after the pipeline has stopped.
            if (grace.expiry() <= asio::steady_timer::clock_type::now())
                break;
            // Goes on with whichever comes first, and the other wait is cancelled. The ended
            // signal completes with an error when it closes; as_tuple turns that into a plain
            // result, as the || operator would otherwise treat the exception as a failure and go
            // on waiting for the timer.
            co_await (ended->async_receive(asio::as_tuple(asio::use_awaitable)) ||
                      grace.async_wait(asio::as_tuple(asio::use_awaitable)));
        }
    }

    // After the pipeline stopped the channels report nothing more: end their queues here.
    void end_channels() {
        // The list is moved out first, because releasing a locked weak pointer may destroy the
        // channel, and that must not happen while mu_ is held.
        std::vector<std::weak_ptr<GstDataChannel>> channels;
        {
            std::lock_guard lock(mu_);
            channels.swap(channels_);
        }
        for (auto& w : channels)
            if (auto dc = w.lock())
                dc->state().end();
    }

    // Emits the signal with a promise, waits for the reply and takes the description from the
    // named field. The field must match the signal: "offer" for create-offer, "answer" for
    // create-answer.
    asio::awaitable<Err<SessionDescription>> create(const char* signal, const char* field,
                                                    SdpType type) {
        if (closed_)
            co_return qz::unexpected(std::string("the peer connection is closed"));
        auto [promise, channel] = make_promise(ex_);
        g_signal_emit_by_name(webrtc_, signal, nullptr, promise);
        // Our reference goes before the wait. If webrtcbin later drops the last one without a
        // reply, the destroy notification then ends the wait with an error.
        gst_promise_unref(promise);
        const Reply reply = co_await receive(channel);
        if (reply.error)
            co_return qz::unexpected(*reply.error);
        // Filled with a copy owned by this function, so it is freed once its text has been taken.
        GstWebRTCSessionDescription* desc = nullptr;
        if (!reply.value ||
            !gst_structure_get(reply.value.get(), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc,
                               nullptr) ||
            !desc)
            co_return qz::unexpected(std::string(signal) + " gave no description");
        SessionDescription out{type, sdp_text(desc->sdp)};
        gst_webrtc_session_description_free(desc);
        co_return out;
    }

    // Parses, emits the signal, waits for the verdict and then settles local_ or remote_. The
    // local description is recorded before the emission and rolled back on failure; the remote one
    // is recorded only on success.
    asio::awaitable<Err<void>> set_description(const char* signal, SessionDescription d,
                                               bool local) {
        if (closed_)
            co_return fail("the peer connection is closed");
        auto parsed = parse_sdp(d.sdp);
        if (!parsed)
            co_return fail(std::move(parsed).error());
        // Read out now, because the message itself is given away by release() below.
        auto info = std::make_shared<SdpInfo>(sdp_info(parsed->get()));
        std::shared_ptr<SdpInfo> previous;
        if (local) {
            // Candidates are reported as soon as gathering starts: know their mids before.
            std::lock_guard lock(mu_);
            previous = std::exchange(local_, info);
        }
        // The new description takes ownership of the parsed message, which is why the smart
        // pointer lets go of it; freeing the description frees both.
        GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(
            d.type == SdpType::answer ? GST_WEBRTC_SDP_TYPE_ANSWER : GST_WEBRTC_SDP_TYPE_OFFER,
            parsed->release());
        auto [promise, channel] = make_promise(ex_);
        g_signal_emit_by_name(webrtc_, signal, desc, promise);
        gst_promise_unref(promise);
        gst_webrtc_session_description_free(desc);
        const Reply reply = co_await receive(channel);
        // Taken after the wait, as a mutex must not be held while the coroutine is suspended and
        // may resume on another thread.
        std::lock_guard lock(mu_);
        if (reply.error) {
            if (local)
                local_ = previous;
            co_return fail(*reply.error);
        }
        // add_ice_candidate checks against remote_, so it works with a description the stack has
        // accepted and refuses candidates before that.
        if (!local)
            remote_ = info;
        co_return Err<void>();
    }

    asio::any_io_executor ex_;
    asio::strand<asio::any_io_executor> strand_;
    std::shared_ptr<Handler> handler_;
    GstElement* pipeline_;
    GstElement* webrtc_;
    // Goes from false to true once, in close(), and is not set back.
    std::atomic<bool> closed_{false};
    // Atomic because GStreamer threads write it while the application may ask for it from any
    // thread.
    std::atomic<PeerConnectionState> state_{PeerConnectionState::new_};
    // Guards local_, remote_ and channels_; the two descriptions are null until first set.
    std::mutex mu_;
    std::shared_ptr<SdpInfo> local_;
    std::shared_ptr<SdpInfo> remote_;
    std::vector<std::weak_ptr<GstDataChannel>> channels_;
};

// The order matters: the callbacks go first, so that no late signal is delivered, then the channel
// is closed, its stream ended and the reference released.
GstDataChannel::~GstDataChannel() {
    // A released channel is closed, and its event stream ends here.
    for (const gulong id : handlers_)
        g_signal_handler_disconnect(channel_, id);
    // Once the connection is closing, its own close() deals with the transport, so no handshake is
    // started here.
    if (!state_->ended() && !pc_->closed())
        gst_webrtc_data_channel_close(channel_);
    // With the callbacks disconnected nothing else would end the queue, and a reader still waiting
    // on the event source would not return.
    state_->end();
    detail::gst_driver_run([c = channel_] { gst_object_unref(c); });
}

using PcPtr = std::weak_ptr<GstPeerConnection>;
// Null once the connection is gone, in which case the callbacks do nothing. Otherwise the returned
// pointer keeps it alive for the length of the callback.
std::shared_ptr<GstPeerConnection> pc_of(gpointer data) {
    return static_cast<PcPtr*>(data)->lock();
}

// Separate from the constructor because weak_from_this is empty until a shared_ptr owns the
// object. It must run before the pipeline starts, so that no early signal is missed.
void GstPeerConnection::start() {
    const PcPtr self = weak_from_this();
    connect(webrtc_, "on-ice-candidate",
            G_CALLBACK(+[](GstElement*, guint mline, gchar* text, gpointer d) {
                if (auto pc = pc_of(d))
                    pc->on_ice_candidate(mline, text);
            }),
            self);
    connect(webrtc_, "notify::connection-state",
            G_CALLBACK(+[](GstElement*, GParamSpec*, gpointer d) {
                if (auto pc = pc_of(d))
                    pc->on_connection_state();
            }),
            self);
    connect(webrtc_, "notify::ice-gathering-state",
            G_CALLBACK(+[](GstElement*, GParamSpec*, gpointer d) {
                if (auto pc = pc_of(d))
                    pc->on_gathering_state();
            }),
            self);
    connect(webrtc_, "on-data-channel",
            G_CALLBACK(+[](GstElement*, GstWebRTCDataChannel* channel, gpointer d) {
                if (auto pc = pc_of(d))
                    pc->on_data_channel(channel);
            }),
            self);
}

// Tested before setting optional properties, as the agent's set differs between builds and GLib
// logs a warning for a name it does not know.
bool has_property(gpointer object, const char* name) {
    return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

// Applies servers, transports, port and addresses to the ICE agent, and has to run before
// gathering starts. An unknown URL scheme is passed over, while a refused TURN server or local
// address fails the call.
Err<void> configure_ice(GstElement* webrtc, const Config& config) {
    auto binding = ice_binding(config);
    if (!binding)
        return fail(std::move(binding).error());
    bool stun_set = false;
    std::vector<std::string> unused_stun;
    for (const auto& server : config.ice_servers) {
        for (const auto& url : server.urls) {
            bool turn = false;
            const auto uri = gst_ice_uri(url, server, turn);
            if (!uri)
                continue; // a scheme the stack cannot use
            if (turn) {
                gboolean ok = FALSE;
                g_signal_emit_by_name(webrtc, "add-turn-server", uri->c_str(), &ok);
                if (!ok)
                    return fail("invalid TURN server: " + url);
            } else if (!stun_set) {
                // The agent takes one STUN server; the first one wins.
                g_object_set(webrtc, "stun-server", uri->c_str(), nullptr);
                stun_set = true;
            } else {
                unused_stun.push_back(stun_host(*uri));
            }
        }
    }
    if (!unused_stun.empty()) {
        static std::once_flag told;
        // Told once in the life of the process, not for each connection. The lambda runs within
        // this call, so capturing the local list by reference is fine.
        std::call_once(told, [&] {
            std::string hosts;
            for (const auto& h : unused_stun)
                hosts += (hosts.empty() ? "" : ", ") + h;
            p2p::detail::log().debug("p2p: one STUN server is used; also configured: {}", hosts);
        });
    }
    GstObject* ice = nullptr;
    // Gives a reference that is released at the end, which is why the address loop below leaves
    // with break and not with return.
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return fail("webrtcbin has no ICE agent");
    Err<void> out;
    if (has_property(ice, "ice-udp"))
        g_object_set(ice, "ice-udp", gboolean(binding->udp), nullptr);
    if (has_property(ice, "ice-tcp"))
        g_object_set(ice, "ice-tcp", gboolean(binding->tcp), nullptr);
    // Equal ends make a range of a single port. Port 0 leaves the agent's own range in place.
    if (binding->port != 0) {
        g_object_set(ice, "max-rtp-port", guint(binding->port), nullptr);
        g_object_set(ice, "min-rtp-port", guint(binding->port), nullptr);
    }
    for (const auto& address : binding->addresses) {
        gboolean ok = FALSE;
        g_signal_emit_by_name(ice, "add-local-ip-address", address.c_str(), &ok);
        if (!ok) {
            out = fail("cannot use local address " + address);
            break;
        }
    }
    // The agent waits up to 200 ms for a router's UPnP port mappings before gathering is
    // complete, on each side of every transfer; STUN and TURN cover the paths UPnP would.
    GObject* agent = nullptr;
    if (has_property(ice, "agent"))
        g_object_get(ice, "agent", &agent, nullptr);
    if (agent) {
        if (has_property(agent, "upnp"))
            g_object_set(agent, "upnp", FALSE, nullptr);
        g_object_unref(agent);
    }
    gst_object_unref(ice);
    return out;
}

} // namespace

// The first call starts the thread and returns a handle to it. Calls made while a handle is alive
// share it; once all are gone, further calls return null and nothing is started again.
std::shared_ptr<void> warm_up() {
    // Joined when the last holder lets go, which is before the process ends: a certificate
    // still being made while the process's exit handlers run meets the crypto library already
    // cleaned up.
    struct Maker {
        std::thread thread;
        // Letting go of the last handle therefore blocks until the thread has finished.
        ~Maker() { thread.join(); }
    };
    static std::mutex lock;
    // Weak, so that this static does not count as a holder and put off the join until static
    // destruction.
    static std::weak_ptr<Maker> running;
    static bool started = false;
    const std::lock_guard hold(lock);
    if (auto maker = running.lock())
        return maker;
    if (started)
        return nullptr;
    started = true;
    auto maker = std::make_shared<Maker>();
    // The lambda does not capture the maker: a thread that held it could become the last holder
    // and would then try to join itself.
    maker->thread = std::thread([] {
        if (!detail::gst_ready())
            return;
        // The DTLS decoder takes the process's certificate as it is made, making it then.
        if (GstElement* dec = gst_element_factory_make("dtlsdec", nullptr))
            gst_object_unref(gst_object_ref_sink(dec));
    });
    running = maker;
    return maker;
}

qz::Result<std::shared_ptr<PeerConnection>, std::string>
PeerConnection::create(asio::any_io_executor ex, Config config, std::shared_ptr<Handler> handler) {
    // GStreamer must be initialised before any other call into it, so this check stands first.
    if (auto ready = detail::gst_ready(); !ready)
        return qz::unexpected(ready.error());
    // webrtcbin builds its inner parts only as it needs them. Looking for them up front turns a
    // missing plugin into an error that names it, not a connection that fails later.
    for (const char* element :
         {"webrtcbin", "rtpbin", "nicesrc", "nicesink", "dtlsdec", "sctpdec"}) {
        GstElementFactory* f = gst_element_factory_find(element);
        if (!f)
            return qz::unexpected("GStreamer element " + std::string(element) + " is missing");
        gst_object_unref(f);
    }
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* webrtc = gst_element_factory_make("webrtcbin", nullptr);
    // Either of the two may have failed, so what was made is released one by one.
    if (!pipeline || !webrtc) {
        if (webrtc)
            gst_object_unref(webrtc);
        if (pipeline)
            gst_object_unref(pipeline);
        return qz::unexpected(std::string("cannot create webrtcbin"));
    }
    // Turns the floating reference into one of our own. The bin then adds its own, so webrtc stays
    // valid until the connection's destructor releases it.
    gst_object_ref_sink(webrtc);
    gst_bin_add(GST_BIN(pipeline), webrtc);
    // Nothing reads the bus; the states and errors that matter come through the signals.
    GstBus* bus = gst_element_get_bus(pipeline);
    // Messages posted to a bus that nobody reads would pile up; the sync handler drops each one as
    // it is posted.
    gst_bus_set_sync_handler(
        bus, [](GstBus*, GstMessage*, gpointer) { return GST_BUS_DROP; }, nullptr, nullptr);
    gst_object_unref(bus);
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);

    // From here the connection owns both elements, so the error returns below need no cleanup:
    // dropping pc stops the pipeline and releases them.
    auto pc = std::make_shared<GstPeerConnection>(ex, std::move(handler), pipeline, webrtc);
    if (auto ice = configure_ice(webrtc, config); !ice)
        return qz::unexpected(std::move(ice).error());
    // Comes after the configuration and before PLAYING, so that the callbacks are in place when
    // the first signals arrive.
    pc->start();
    // Only an outright failure counts as an error; a state change that completes later is
    // accepted.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return qz::unexpected(std::string("cannot start webrtcbin"));
    return std::shared_ptr<PeerConnection>(std::move(pc));
}

} // namespace qz::client::rtc
