// Two peer connections in one process on loopback: offer, answer and candidates are passed
// directly between them, and the "qz-file" channel carries text and binary messages.
#include "p2p/gst_driver.hpp"
#include "qz/client/p2p/rtc.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

// Under the sanitizers: GLib's library constructor keeps one buffer for the life of the
// process. Its stack is only known with the full unwinder, and only that one is suppressed, so
// a leak of ours through GLib still shows.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dl_init\n";
}

namespace qz::client::rtc {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;
using p2p::LinkEvent;
using test::await;

constexpr auto kStep = 5s;

// Assertions that leave a coroutine.
#define CO_ASSERT_TRUE(c)                                                                          \
    if (!(c))                                                                                      \
    co_return ADD_FAILURE() << #c
#define CO_ASSERT_FALSE(c) CO_ASSERT_TRUE(!(c))
#define CO_ASSERT_EQ(a, b)                                                                         \
    if (!((a) == (b)))                                                                             \
    co_return ADD_FAILURE() << #a " == " #b // one step of the exchange on loopback

// Everything a handler reports, in order, as one queue.
struct Reported {
    std::variant<std::shared_ptr<DataChannel>, IceCandidate, PeerConnectionState, IceGatheringState>
        item;
};
using ReportQueue =
    asio::experimental::concurrent_channel<void(boost::system::error_code, Reported)>;

class QueueHandler : public Handler {
public:
    explicit QueueHandler(asio::any_io_executor ex) : queue(ex, 1024) {}
    void on_data_channel(std::shared_ptr<DataChannel> c) override { push({std::move(c)}); }
    void on_ice_candidate(IceCandidate c) override { push({std::move(c)}); }
    void on_connection_state_change(PeerConnectionState s) override { push({s}); }
    void on_ice_gathering_state_change(IceGatheringState s) override { push({s}); }
    void push(Reported r) {
        ASSERT_TRUE(queue.try_send(boost::system::error_code{}, std::move(r)));
    }
    ReportQueue queue;
};

template <class T> asio::awaitable<std::optional<T>> race_limit(asio::awaitable<T> op) {
    asio::steady_timer timer(co_await asio::this_coro::executor, kStep);
    auto r = co_await (std::move(op) || timer.async_wait(asio::use_awaitable));
    if (r.index() == 0)
        co_return std::get<0>(std::move(r));
    co_return std::nullopt;
}

// The race runs on a strand: on the pool, one side's end and the other's cancellation could
// meet on two threads.
template <class T> asio::awaitable<std::optional<T>> with_limit(asio::awaitable<T> op) {
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    co_return co_await asio::co_spawn(strand, race_limit(std::move(op)), asio::use_awaitable);
}

Config loopback() {
    Config c;
    c.udp_addrs = {"127.0.0.1:0"};
    c.tcp_addrs = {"127.0.0.1:0"};
    c.host_pair_min_wait = 200ms;
    return c;
}

class Rtc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A registry of our own, so that no user's cache or its state matters.
        static const std::string registry =
            (std::filesystem::temp_directory_path() /
             ("qz-gst-registry-" + std::to_string(getpid()) + ".bin"))
                .string();
        setenv("GST_REGISTRY", registry.c_str(), 1);
    }
    static void TearDownTestSuite() {
        std::filesystem::remove(std::filesystem::temp_directory_path() /
                                ("qz-gst-registry-" + std::to_string(getpid()) + ".bin"));
    }

    struct Side {
        std::shared_ptr<QueueHandler> handler;
        std::shared_ptr<PeerConnection> pc;
    };
    Side make_side() {
        auto h = std::make_shared<QueueHandler>(rt_.executor());
        auto pc = PeerConnection::create(rt_.executor(), loopback(), h);
        EXPECT_TRUE(pc) << pc.error();
        return {h, pc ? *pc : nullptr};
    }

    // What a side's handler reported, split up.
    struct Seen {
        std::vector<IceCandidate> candidates;
        std::vector<std::shared_ptr<DataChannel>> channels;
        std::vector<PeerConnectionState> states;
        std::vector<IceGatheringState> gathering;
    };
    // Drains what `from` reported so far and hands its candidates to `to`.
    static asio::awaitable<void> forward(Side& from, Side& to, Seen& seen) {
        std::vector<IceCandidate> fresh;
        while (from.handler->queue.try_receive([&](auto, Reported rep) {
            if (auto* c = std::get_if<IceCandidate>(&rep.item)) {
                fresh.push_back(*c);
            } else if (auto* d = std::get_if<std::shared_ptr<DataChannel>>(&rep.item)) {
                seen.channels.push_back(*d);
            } else if (auto* s = std::get_if<PeerConnectionState>(&rep.item)) {
                seen.states.push_back(*s);
            } else {
                seen.gathering.push_back(std::get<IceGatheringState>(rep.item));
            }
        })) {
        }
        for (auto& c : fresh) {
            seen.candidates.push_back(c);
            if (c.candidate.empty())
                continue;
            // As it travels: the text and where it belongs, nothing else.
            // Named, not braced in the call: g++ 12 destroys such temporaries of a co_await twice.
            IceCandidate remote{c.candidate, c.sdp_mid, c.sdp_mline_index, {}, {}};
            auto added = co_await to.pc->add_ice_candidate(remote);
            EXPECT_TRUE(added) << added.error();
        }
    }

    struct Pair {
        std::shared_ptr<DataChannel> local, remote;
        std::unique_ptr<p2p::LinkEventSource> local_events, remote_events;
        Seen offerer_seen, answerer_seen;
        std::string offer_sdp;
    };
    // Offer, answer and trickled candidates until the answerer has the channel and both
    // sides report it open.
    asio::awaitable<std::optional<Pair>> connect(Side& offerer, Side& answerer) {
        Pair p;
        auto local = offerer.pc->create_data_channel("qz-file");
        EXPECT_TRUE(local) << local.error();
        if (!local)
            co_return std::nullopt;
        p.local = *local;
        EXPECT_EQ(p.local->label(), "qz-file");
        p.local_events = p.local->events();

        auto offer = co_await offerer.pc->create_offer();
        EXPECT_TRUE(offer) << offer.error();
        if (!offer)
            co_return std::nullopt;
        EXPECT_EQ(offer->type, SdpType::offer);
        p.offer_sdp = offer->sdp;
        for (int step = 0; step < 4; ++step) {
            Result<void, std::string> done;
            if (step == 0) {
                done = co_await offerer.pc->set_local_description(*offer);
            } else if (step == 1) {
                done = co_await answerer.pc->set_remote_description(*offer);
            } else if (step == 2) {
                auto answer = co_await answerer.pc->create_answer();
                EXPECT_TRUE(answer) << answer.error();
                if (!answer)
                    co_return std::nullopt;
                EXPECT_EQ(answer->type, SdpType::answer);
                done = co_await answerer.pc->set_local_description(*answer);
                if (done)
                    done = co_await offerer.pc->set_remote_description(*answer);
            }
            EXPECT_TRUE(done) << "step " << step << ": " << done.error();
            if (!done)
                co_return std::nullopt;
        }
        asio::steady_timer tick(co_await asio::this_coro::executor);
        for (auto until = std::chrono::steady_clock::now() + kStep;
             p.answerer_seen.channels.empty() && std::chrono::steady_clock::now() < until;) {
            co_await forward(offerer, answerer, p.offerer_seen);
            co_await forward(answerer, offerer, p.answerer_seen);
            tick.expires_after(10ms);
            co_await tick.async_wait(asio::use_awaitable);
        }
        EXPECT_EQ(p.answerer_seen.channels.size(), 1u) << "no data channel on the answering side";
        if (p.answerer_seen.channels.empty())
            co_return std::nullopt;
        p.remote = p.answerer_seen.channels.front();
        EXPECT_EQ(p.remote->label(), "qz-file");
        p.remote_events = p.remote->events();
        EXPECT_EQ(co_await next(*p.local_events), LinkEvent::open());
        EXPECT_EQ(co_await next(*p.remote_events), LinkEvent::open());
        co_return p;
    }

    static asio::awaitable<std::optional<LinkEvent>> next(p2p::LinkEventSource& events) {
        auto ev = co_await with_limit(events.next());
        co_return ev ? *ev : std::nullopt;
    }

    Runtime rt_{2};
};

p2p::Bytes bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST_F(Rtc, LoopbackChannelCarriesTextAndBinaryThenCloses) {
    auto offerer = make_side();
    auto answerer = make_side();
    ASSERT_TRUE(offerer.pc && answerer.pc);

    await(
        rt_,
        [&]() -> asio::awaitable<void> {
            auto pair = co_await connect(offerer, answerer);
            CO_ASSERT_TRUE(pair);
            // Gathered candidates name their media line and stream id; the offer has both.
            CO_ASSERT_FALSE(pair->offerer_seen.candidates.empty());
            for (const auto& c : pair->offerer_seen.candidates) {
                if (c.candidate.empty())
                    continue;
                EXPECT_TRUE(c.candidate.starts_with("candidate:")) << c.candidate;
                EXPECT_NE(c.candidate.find("127.0.0.1"), std::string::npos) << c.candidate;
                EXPECT_EQ(c.sdp_mline_index, 0);
                CO_ASSERT_TRUE(c.sdp_mid);
                EXPECT_NE(pair->offer_sdp.find("a=mid:" + *c.sdp_mid), std::string::npos);
                EXPECT_TRUE(c.username_fragment);
            }
            // The channel opened early: a second events() gets an ended source.
            EXPECT_EQ(co_await pair->remote->events()->next(), std::nullopt);

            // A text, then 1 MiB in 64 KiB pieces, each with its own pattern.
            constexpr std::size_t kPiece = 64 * 1024, kPieces = 16;
            auto sent = co_await pair->local->send_text("{\"type\":\"header\"}");
            CO_ASSERT_TRUE(sent) << sent.error();
            for (std::size_t i = 0; i < kPieces; ++i) {
                p2p::Bytes piece(kPiece);
                for (std::size_t j = 0; j < kPiece; ++j)
                    piece[j] = static_cast<std::uint8_t>((i * 31 + j * 7) & 0xff);
                sent = co_await pair->local->send_binary(std::move(piece));
                CO_ASSERT_TRUE(sent) << "piece " << i << ": " << sent.error();
            }
            // Empty messages are refused; the channel stays usable.
            const std::string no_text;
            const p2p::Bytes no_bytes;
            EXPECT_FALSE(co_await pair->local->send_text(no_text));
            EXPECT_FALSE(co_await pair->local->send_binary(no_bytes));
            sent = co_await pair->local->send_text("x");
            CO_ASSERT_TRUE(sent) << sent.error();
            EXPECT_EQ(co_await next(*pair->remote_events),
                      LinkEvent::text(bytes_of("{\"type\":\"header\"}")));
            for (std::size_t i = 0; i < kPieces; ++i) {
                auto ev = co_await next(*pair->remote_events);
                CO_ASSERT_TRUE(ev) << "piece " << i;
                CO_ASSERT_EQ(ev->kind, LinkEvent::Kind::binary) << "piece " << i;
                CO_ASSERT_EQ(ev->data.size(), kPiece) << "piece " << i;
                for (std::size_t j = 0; j < kPiece; ++j)
                    CO_ASSERT_EQ(ev->data[j], static_cast<std::uint8_t>((i * 31 + j * 7) & 0xff))
                        << "piece " << i << " byte " << j;
            }
            EXPECT_EQ(co_await next(*pair->remote_events), LinkEvent::text(bytes_of("x")));

            // The other direction on the same channel.
            sent = co_await pair->remote->send_binary(bytes_of("ok"));
            CO_ASSERT_TRUE(sent) << sent.error();
            EXPECT_EQ(co_await next(*pair->local_events), LinkEvent::binary(bytes_of("ok")));

            // Closing one side is seen on the other, and both event streams end.
            pair->local->close();
            EXPECT_EQ(co_await next(*pair->remote_events), LinkEvent::closed());
            EXPECT_EQ(co_await next(*pair->remote_events), std::nullopt);
            EXPECT_EQ(co_await next(*pair->local_events), LinkEvent::closed());
            EXPECT_EQ(co_await next(*pair->local_events), std::nullopt);
            sent = co_await pair->remote->send_text("late");
            EXPECT_FALSE(sent);

            asio::steady_timer tick(co_await asio::this_coro::executor);
            for (auto until = std::chrono::steady_clock::now() + kStep;
                 pair->offerer_seen.gathering.size() < 2 &&
                 std::chrono::steady_clock::now() < until;) {
                co_await forward(offerer, answerer, pair->offerer_seen);
                tick.expires_after(10ms);
                co_await tick.async_wait(asio::use_awaitable);
            }
            EXPECT_EQ(pair->offerer_seen.gathering,
                      (std::vector{IceGatheringState::gathering, IceGatheringState::complete}));
            EXPECT_NE(std::find(pair->offerer_seen.states.begin(), pair->offerer_seen.states.end(),
                                PeerConnectionState::connected),
                      pair->offerer_seen.states.end());
            EXPECT_EQ(offerer.pc->connection_state(), PeerConnectionState::connected);

            co_await offerer.pc->close();
            co_await offerer.pc->close(); // a second close does nothing
            EXPECT_EQ(offerer.pc->connection_state(), PeerConnectionState::closed);
            EXPECT_FALSE(co_await offerer.pc->create_offer());
            co_await answerer.pc->close();
        }(),
        20s);
}

TEST_F(Rtc, ClosingTheConnectionEndsItsChannels) {
    auto offerer = make_side();
    auto answerer = make_side();
    ASSERT_TRUE(offerer.pc && answerer.pc);
    await(
        rt_,
        [&]() -> asio::awaitable<void> {
            auto pair = co_await connect(offerer, answerer);
            CO_ASSERT_TRUE(pair);
            co_await answerer.pc->close();
            EXPECT_EQ(co_await next(*pair->remote_events), LinkEvent::closed());
            EXPECT_EQ(co_await next(*pair->remote_events), std::nullopt);
            EXPECT_FALSE(co_await pair->remote->send_text("x"));
            // The offerer learns it from the peer: the SCTP association or ICE ends.
            EXPECT_EQ(co_await next(*pair->local_events), LinkEvent::closed());
            co_await offerer.pc->close();
        }(),
        20s);
}

TEST_F(Rtc, BadInputIsAnErrorNotACrash) {
    auto side = make_side();
    ASSERT_TRUE(side.pc);
    await(
        rt_,
        [&]() -> asio::awaitable<void> {
            // Before any remote description a candidate has nowhere to go.
            const IceCandidate early{"candidate:1 1 UDP 1 127.0.0.1 9 typ host", {}, 0, {}, {}};
            EXPECT_FALSE(co_await side.pc->add_ice_candidate(early));
            const std::string no_ice =
                "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
                "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\n"
                "a=mid:0\r\n";
            // Named: g++ 12 frees a braced list's temporaries twice around a co_await.
            const std::vector<std::string> bad_sdps = {"", "garbage", "v=0\r\ns=-\r\n", no_ice};
            for (const auto& sdp : bad_sdps) {
                const SessionDescription bad{SdpType::offer, sdp};
                auto set = co_await side.pc->set_remote_description(bad);
                EXPECT_FALSE(set) << sdp;
                if (!set) {
                    EXPECT_FALSE(set.error().empty());
                }
            }
            // An answer without an offer of ours is refused by the stack itself.
            auto other = make_side();
            auto ch = other.pc->create_data_channel("qz-file");
            CO_ASSERT_TRUE(ch);
            auto offer = co_await other.pc->create_offer();
            CO_ASSERT_TRUE(offer) << offer.error();
            const SessionDescription unasked{SdpType::answer, offer->sdp};
            auto set = co_await side.pc->set_remote_description(unasked);
            EXPECT_FALSE(set);
            set = co_await side.pc->set_remote_description(*offer);
            CO_ASSERT_TRUE(set) << set.error();
            const std::vector<IceCandidate> bad_candidates = {
                IceCandidate{"not a candidate", {}, 0, {}, {}},
                IceCandidate{"candidate:1 1 UDP 1 127.0.0.1 9 typ host", {}, 7, {}, {}},
                IceCandidate{"candidate:1 1 UDP 1 127.0.0.1 9 typ host", "nope", {}, {}, {}},
                IceCandidate{"candidate:1 1 UDP 1 127.0.0.1 9 typ host", {}, {}, {}, {}}};
            for (const auto& c : bad_candidates)
                EXPECT_FALSE(co_await side.pc->add_ice_candidate(c)) << c.candidate;
            co_await other.pc->close();
            co_await side.pc->close();
        }(),
        20s);
}

TEST_F(Rtc, SettingsThatCannotBeUsedFailTheBuild) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"127.0.0.1"}, {}},
        {{"localhost:0"}, {}},
        {{"127.0.0.1:70000"}, {}},
        {{"::1:0"}, {}},
        {{"[127.0.0.1]:0"}, {}},
        {{"127.0.0.1:5000"}, {"127.0.0.1:5001"}},
        {{}, {}},
    };
    for (const auto& [udp, tcp] : cases) {
        Config c;
        c.udp_addrs = udp;
        c.tcp_addrs = tcp;
        auto pc = PeerConnection::create(rt_.executor(), c,
                                         std::make_shared<QueueHandler>(rt_.executor()));
        EXPECT_FALSE(pc) << (udp.empty() ? "" : udp.front());
    }
    Config c;
    c.udp_addrs = {"[::1]:0", "127.0.0.1:0"};
    c.tcp_addrs = {};
    c.ice_servers = {
        {{"stun:127.0.0.1:3478", "turn:127.0.0.1:3478?transport=udp", "https://x"}, "u", "p@ss"}};
    auto pc =
        PeerConnection::create(rt_.executor(), c, std::make_shared<QueueHandler>(rt_.executor()));
    ASSERT_TRUE(pc) << pc.error();
    await(rt_, (*pc)->close());
}

TEST(IceCredentials, RedactedFromText) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"adding turn://u%40x:p%40ss@127.0.0.1:3478 now", "adding turn://***@127.0.0.1:3478 now"},
        {"turns:a:b@h:5349, stun://h:1", "turns:***@h:5349, stun://h:1"},
        {"uri \"turn://u:p@[::1]:3478?transport=tcp\"", "uri \"turn://***@[::1]:3478?transport=tcp\""},
        {"turn://host-only:3478", "turn://host-only:3478"},
        {"nothing here", "nothing here"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(detail::redact_ice_credentials(in), out) << in;
}

TEST_F(Rtc, TurnCredentialsStayOutOfGStreamerDebugOutput) {
    ASSERT_TRUE(detail::gst_ready());
    const auto path = std::filesystem::temp_directory_path() /
                      ("qz-gst-log-" + std::to_string(::getpid()) + ".txt");
    // GStreamer writes its debug lines to stderr: catch them in a file for the build below.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    gst_debug_set_active(TRUE);
    gst_debug_set_threshold_for_name("webrtc*", GST_LEVEL_MEMDUMP);
    gst_debug_set_threshold_for_name("nice*", GST_LEVEL_MEMDUMP);
    {
        Config c;
        c.udp_addrs = {"127.0.0.1:0"};
        c.tcp_addrs = {};
        c.ice_servers = {{{"turn:127.0.0.1:3478?transport=udp", "turns:127.0.0.1:5349"}, "kelvo-user", "s3cr3t-pw"}};
        auto pc = PeerConnection::create(rt_.executor(), c, std::make_shared<QueueHandler>(rt_.executor()));
        if (pc)
            await(rt_, (*pc)->close());
        EXPECT_TRUE(pc) << pc.error();
    }
    gst_debug_unset_threshold_for_name("webrtc*");
    gst_debug_unset_threshold_for_name("nice*");
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream in(path);
    const std::string logged{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    EXPECT_EQ(logged.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(logged.find("kelvo-user"), std::string::npos);
    // The agent did print the servers, in their redacted form.
    EXPECT_NE(logged.find("***@127.0.0.1"), std::string::npos) << logged.substr(0, 2000);
}

} // namespace
} // namespace qz::client::rtc
