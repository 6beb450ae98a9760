// A transfer's session against a fake peer connection: the settings it builds with, remote
// candidates held back until a remote description is applied, the handler's signals and
// events, the gathering wait, progress reports and the receiver's error message.
#include "qz/client/p2p/p2p_session.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"
#include "support/ids.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>
#include <mutex>

namespace qz::client::p2p {
namespace {

namespace asio = boost::asio;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;
using test::await;
using Clock = std::chrono::steady_clock;

using test::id;
const Uuid kTransfer = id(0x10);
const Uuid kPeer = id(0x02);

template <class T> using StackResult = qz::Result<T, std::string>;

// Records what the session asks of it; refuses what it is told to.
struct FakePc : rtc::PeerConnection {
    std::mutex mutex;
    std::vector<std::string> calls; // "remote v=1", "candidate c1 0 0", "close"
    // While set, remote descriptions fail with this text and are not noted, so calls lists only
    // what was accepted.
    std::optional<std::string> refuse_remote;
    std::string refuse_candidate; // candidate text the stack rejects
    std::optional<rtc::SessionDescription> local;

    // Calls may arrive on the runtime's threads while the test reads the list, so both sides go
    // through the mutex and seen returns a copy.
    void note(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return calls;
    }

    // The session tests do not negotiate, so this and the other unused operations answer with an
    // error instead of a made-up success.
    asio::awaitable<StackResult<rtc::SessionDescription>> create_offer() override {
        co_return qz::unexpected(std::string("unused"));
    }
    asio::awaitable<StackResult<rtc::SessionDescription>> create_answer() override {
        co_return qz::unexpected(std::string("unused"));
    }
    asio::awaitable<StackResult<void>> set_local_description(rtc::SessionDescription) override {
        co_return qz::unexpected(std::string("unused"));
    }
    // The work is done before the first suspension; the awaitable only hands the result over.
    static asio::awaitable<StackResult<void>> ready(std::optional<std::string> error) {
        // The parameter is taken by value because the coroutine body runs only once it is awaited,
        // after the function that called ready has returned.
        if (error)
            co_return qz::unexpected(std::move(*error));
        co_return StackResult<void>{};
    }
    asio::awaitable<StackResult<void>> set_remote_description(rtc::SessionDescription d) override {
        if (refuse_remote)
            return ready(refuse_remote);
        note("remote " + d.sdp);
        return ready(std::nullopt);
    }
    asio::awaitable<StackResult<void>> add_ice_candidate(rtc::IceCandidate c) override {
        // Returns before the note, so a refused candidate is missing from calls.
        if (c.candidate == refuse_candidate)
            return ready("bad candidate");
        // A missing mid or line index is written as "-": candidate c1 without a mid and with index
        // 1 becomes "candidate c1 - 1". A username fragment or URL adds " +extra", so a session
        // that passed either on would fail the comparison.
        note("candidate " + c.candidate + " " + c.sdp_mid.value_or("-") + " " +
             (c.sdp_mline_index ? std::to_string(*c.sdp_mline_index) : "-") +
             (c.username_fragment || c.url ? " +extra" : ""));
        return ready(std::nullopt);
    }
    std::optional<rtc::SessionDescription> local_description() const override { return local; }
    StackResult<std::shared_ptr<rtc::DataChannel>>
    create_data_channel(const std::string&, const rtc::DataChannelInit&) override {
        return qz::unexpected(std::string("unused"));
    }
    rtc::PeerConnectionState connection_state() const override {
        return rtc::PeerConnectionState::new_;
    }
    asio::awaitable<void> close() override {
        // Each close adds an entry, which lets a test count how often the session really closed
        // the connection.
        note("close");
        co_return;
    }
};

// Serves only as an object with an identity: the tests compare its pointer and count its owners,
// and never read events from it.
struct FakeRemoteChannel : rtc::DataChannel {
    std::string label() const override { return "qz-file"; }
    std::unique_ptr<LinkEventSource> events() override { return nullptr; }
    void close() override {}
    asio::awaitable<StackResult<void>> send_text(std::string) override {
        co_return StackResult<void>{};
    }
    asio::awaitable<StackResult<void>> send_binary(Bytes) override {
        co_return StackResult<void>{};
    }
};

// A link's channel that records control texts, or never takes one.
struct FakeLinkChannel : DataChannel {
    std::mutex mutex;
    std::vector<std::string> texts;
    bool hang = false;

    asio::awaitable<StackResult<void>> send_text(std::string text) override {
        // The one-hour timer outlasts any limit the session sets, so the send ends only by being
        // cancelled. as_tuple delivers the cancelled wait as a value to discard rather than as an
        // exception.
        if (hang) { // a peer that never reads
            asio::steady_timer never(co_await asio::this_coro::executor, std::chrono::hours(1));
            (void)co_await never.async_wait(asio::as_tuple(asio::use_awaitable));
        }
        std::lock_guard lock(mutex);
        texts.push_back(std::move(text));
        co_return StackResult<void>{};
    }
    asio::awaitable<StackResult<void>> send_binary(Bytes) override {
        co_return StackResult<void>{};
    }
    std::vector<std::string> sent() {
        std::lock_guard lock(mutex);
        return texts;
    }
};

// Tests one Session by itself. An engine is created only to supply the shared inner part and the
// two callbacks, while the factory passed to the session records its arguments and hands out the
// fake connection. Tests then call the saved handler as the WebRTC stack would.
class P2pSessionTest : public ::testing::Test {
protected:
    Runtime rt{2, 1};
    std::mutex mutex;
    std::vector<OutgoingSignal> signals;
    std::vector<TransferEvent> events;
    // Read when make_session creates the engine, so a test fills it in first.
    P2pConfig settings;
    std::optional<P2pEngine> engine;
    // Keeps the sending end of the session's queue alive for the length of the test; no test here
    // sends through it.
    std::optional<SessionTx> tx;

    // What the factory was given, and what it hands out.
    std::vector<rtc::Config> configs;
    std::shared_ptr<rtc::Handler> handler;
    std::shared_ptr<FakePc> pc = std::make_shared<FakePc>();
    std::optional<std::string> refuse_build;

    // Each call replaces the engine and the queue's sending end, so a test that calls it again has
    // finished with the session it made before.
    Session make_session() {
        engine.emplace(
            rt.executor(), settings,
            [this](OutgoingSignal s) {
                std::lock_guard lock(mutex);
                signals.push_back(std::move(s));
            },
            [this](TransferEvent e) {
                std::lock_guard lock(mutex);
                events.push_back(std::move(e));
            });
        auto [t, rx] = make_session_queue(rt.executor());
        tx.emplace(std::move(t));
        return Session(
            engine->inner(), kTransfer, kPeer, std::move(rx),
            [this](asio::any_io_executor, rtc::Config config, std::shared_ptr<rtc::Handler> h)
                -> StackResult<std::shared_ptr<rtc::PeerConnection>> {
                configs.push_back(std::move(config));
                handler = std::move(h);
                // Checked after the config and handler are stored, so a refused build can still be
                // inspected.
                if (refuse_build)
                    return qz::unexpected(*refuse_build);
                return std::shared_ptr<rtc::PeerConnection>(pc);
            });
    }

    // Empties the list as it copies it, so the next check sees only events that came later.
    std::vector<TransferEvent> taken_events() {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }
    TransferEvent progress(std::uint64_t bytes, std::uint64_t total) {
        return transfer::Progress{kTransfer, bytes, total};
    }
};

TEST_F(P2pSessionTest, BuildsFromACopyOfTheSettings) {
    // Missing credentials are expected as empty strings in the stack's config, and a server with
    // several URLs stays one entry.
    settings.ice_servers = {
        {{"stun:a:3478"}, std::nullopt, std::nullopt},
        {{"turn:b:3478?transport=udp", "turns:b:5349"}, "user", "secret"},
    };
    settings.udp_addrs = {"127.0.0.1:0", "[::1]:0"};
    // An explicitly empty list must stay empty and not turn into the default address that the
    // second half of the test expects.
    settings.tcp_addrs = {};
    auto s = make_session();
    ASSERT_TRUE(s.build_pc());
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].ice_servers,
              (std::vector<rtc::IceServer>{
                  {{"stun:a:3478"}, "", ""},
                  {{"turn:b:3478?transport=udp", "turns:b:5349"}, "user", "secret"}}));
    EXPECT_EQ(configs[0].udp_addrs, (std::vector<std::string>{"127.0.0.1:0", "[::1]:0"}));
    EXPECT_TRUE(configs[0].tcp_addrs.empty());
    // 200,000,000 ns is 200 ms, a value the session sets itself, since nothing in the settings
    // above supplies it.
    EXPECT_EQ(configs[0].host_pair_min_wait, std::chrono::nanoseconds(200'000'000));
    EXPECT_EQ(s.pc(), pc);

    // Defaults: every IPv4 interface, any port, for both transports.
    settings = P2pConfig{};
    // A second session, because the engine takes the settings when it is created; the change above
    // would not reach the first one.
    auto d = make_session();
    ASSERT_TRUE(d.build_pc());
    EXPECT_EQ(configs[1].udp_addrs, std::vector<std::string>{"0.0.0.0:0"});
    EXPECT_EQ(configs[1].tcp_addrs, std::vector<std::string>{"0.0.0.0:0"});
    EXPECT_TRUE(configs[1].ice_servers.empty());
}

TEST_F(P2pSessionTest, StackThatCannotBuildLeavesNoConnection) {
    refuse_build = "no UDP socket";
    auto s = make_session();
    auto built = s.build_pc();
    ASSERT_FALSE(built);
    // The stack's own text is kept behind a fixed prefix.
    EXPECT_EQ(built.error(), "WebRTC 초기화 실패: no UDP socket");
    EXPECT_EQ(s.pc(), nullptr);
    // Without a connection the call has to come back with a failed outcome and must not touch the
    // null pointer.
    auto set = await(rt, s.set_remote({rtc::SdpType::answer, "v=0"}));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), Outcome::failed("internal: no peer connection"));
    EXPECT_EQ(rtc_failure("dtls"), Outcome::failed("dtls"));
}

TEST_F(P2pSessionTest, CandidatesWaitForTheRemoteDescriptionAndKeepTheirOrder) {
    // Only c2 is refused. It is buffered like the others, so the refusal comes when the buffer is
    // emptied and must not stop the candidates behind it.
    pc->refuse_candidate = "c2";
    auto s = make_session();
    await(rt, [&]() -> asio::awaitable<void> {
        co_await s.add_candidate("c0", "0", 0); // before the connection exists
        EXPECT_TRUE(s.build_pc());
        co_await s.add_candidate("c1", std::nullopt, 1);
        co_await s.add_candidate("c2", "0", 0); // refused by the stack, skipped
        co_await s.add_candidate("c3", "data", std::nullopt);
        // The connection exists by now, yet c0 to c3 are all still held, because no remote
        // description has been applied.
        EXPECT_TRUE(pc->seen().empty());

        pc->refuse_remote = "bad sdp: no fingerprint";
        // Named, not temporaries: g++ 12 destroys aggregate temporaries of a co_await twice.
        rtc::SessionDescription bad{rtc::SdpType::answer, "v=bad"};
        rtc::SessionDescription good{rtc::SdpType::answer, "v=1"};
        auto failed = co_await s.set_remote(bad);
        EXPECT_FALSE(failed);
        // error() may be read only on a failed result, and an ASSERT cannot leave a coroutine,
        // hence the check by hand.
        if (!failed) {
            EXPECT_EQ(failed.error(), Outcome::failed("bad sdp: no fingerprint"));
        }
        // A refused description changes nothing: the buffer is kept and the session goes on
        // holding candidates back.
        EXPECT_FALSE(s.remote_applied());
        co_await s.add_candidate("c4", "0", 0); // still held back
        EXPECT_TRUE(pc->seen().empty());

        pc->refuse_remote.reset();
        // Applying the description also empties the buffer, so c0, c1, c3 and c4 have reached the
        // connection before c5 is added.
        EXPECT_TRUE(co_await s.set_remote(good));
        EXPECT_TRUE(s.remote_applied());
        co_await s.add_candidate("c5", "0", 0); // straight through
    }());
    // The remote description comes first, then the candidates in the order they were added,
    // without c2.
    EXPECT_EQ(pc->seen(), (std::vector<std::string>{"remote v=1", "candidate c0 0 0",
                                                    "candidate c1 - 1", "candidate c3 data -",
                                                    "candidate c4 0 0", "candidate c5 0 0"}));
}

TEST_F(P2pSessionTest, HandlerSignalsCandidatesAndQueuesEvents) {
    auto s = make_session();
    ASSERT_TRUE(s.build_pc());
    // Carries a username fragment and a server URL that the expected signal below does not have:
    // only the text, the mid and the line index go to the peer.
    handler->on_ice_candidate(
        {"candidate:1 1 udp 2122 10.0.0.1 5000 typ host", "0", 0, "ufrag", "stun:a:3478"});
    handler->on_ice_candidate({"candidate:2", std::nullopt, std::nullopt, {}, {}});
    // Read straight after the two calls and without the lock, so the handler has to emit the
    // signals before it returns.
    EXPECT_EQ(signals,
              (std::vector<OutgoingSignal>{
                  {kPeer, kTransfer,
                   sig::Candidate{"candidate:1 1 udp 2122 10.0.0.1 5000 typ host", "0", 0}},
                  {kPeer, kTransfer, sig::Candidate{"candidate:2", std::nullopt, std::nullopt}}}));

    auto channel = std::make_shared<FakeRemoteChannel>();
    // All three events are raised before anyone reads them, so they must wait in a queue that
    // keeps connection states and channels in one common order.
    handler->on_connection_state_change(rtc::PeerConnectionState::connecting);
    handler->on_data_channel(channel);
    handler->on_connection_state_change(rtc::PeerConnectionState::failed);
    auto got = await(rt, [&]() -> asio::awaitable<std::vector<PcEvent>> {
        std::vector<PcEvent> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(co_await s.next_pc_event());
        co_return out;
    }());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(std::get<pc_event::ConnectionState>(got[0]).state,
              rtc::PeerConnectionState::connecting);
    EXPECT_EQ(std::get<pc_event::DataChannel>(got[1]).channel, channel);
    EXPECT_EQ(std::get<pc_event::ConnectionState>(got[2]).state, rtc::PeerConnectionState::failed);
    // The queue is empty after the three events; the candidates above went out as signals and left
    // nothing here.
    EXPECT_FALSE(s.try_pc_event());

    // Events for a session that has gone are dropped, and the channel released.
    { auto gone = std::move(s); }
    // Counted after the session has been moved away and destroyed, because the collected events
    // still hold the channel. An unchanged count after the next call shows that the dropped event
    // kept no reference, although the handler itself lives on.
    const auto holders = channel.use_count();
    handler->on_data_channel(channel);
    EXPECT_EQ(channel.use_count(), holders);
}

TEST_F(P2pSessionTest, LocalSdpWaitsForGatheringAtMost300ms) {
    pc->local = rtc::SessionDescription{rtc::SdpType::offer, "v=0 local"};
    auto s = make_session();
    // Runs before() inside the coroutine, directly ahead of local_sdp, and returns the time of the
    // whole round. Each round must also deliver the same SDP, whether gathering completed or the
    // wait ran out.
    auto timed = [&](auto&& before) {
        auto start = Clock::now();
        auto sdp = await(rt, [&]() -> asio::awaitable<std::optional<std::string>> {
            before();
            co_return co_await s.local_sdp(*pc);
        }());
        EXPECT_EQ(sdp, "v=0 local");
        return Clock::now() - start;
    };
    using std::chrono::milliseconds;

    EXPECT_LT(timed([] {}), milliseconds(100)); // before any connection: at once
    ASSERT_TRUE(s.build_pc());
    auto waited = timed([] {}); // gathering never completes
    // The lower bound shows that the full wait was spent; the upper one leaves room for a slow
    // machine.
    EXPECT_GE(waited, milliseconds(300));
    EXPECT_LT(waited, milliseconds(1000));
    // Completion that is reported before anyone waits has to be remembered, or the next call would
    // sit out the full 300 ms.
    handler->on_ice_gathering_state_change(rtc::IceGatheringState::gathering);
    handler->on_ice_gathering_state_change(rtc::IceGatheringState::complete);
    EXPECT_LT(timed([] {}), milliseconds(100)); // completed before the call
    // Going back to gathering withdraws the earlier completion, so the next call has to wait
    // again.
    handler->on_ice_gathering_state_change(rtc::IceGatheringState::gathering);
    // Completing during the wait ends it.
    EXPECT_LT(timed([&] {
                  // The lambda is handed over uncalled, so co_spawn keeps it and its captured
                  // handler alive until the detached coroutine ends. Completion comes after 20 ms,
                  // and the 250 ms bound lies below the 300 ms limit, so passing means that
                  // completion ended the wait and not the timeout.
                  asio::co_spawn(
                      rt.executor(),
                      [h = handler]() -> asio::awaitable<void> {
                          asio::steady_timer t(co_await asio::this_coro::executor,
                                               milliseconds(20));
                          co_await t.async_wait(asio::use_awaitable);
                          h->on_ice_gathering_state_change(rtc::IceGatheringState::complete);
                      },
                      asio::detached);
              }),
              milliseconds(250));

    pc->local.reset();
    // Gathering is complete at this point, so the empty result comes from the missing local
    // description and not from a timeout.
    EXPECT_EQ(await(rt, s.local_sdp(*pc)), std::nullopt);
}

TEST_F(P2pSessionTest, ReportProgressOnlyOnChange) {
    auto s = make_session();
    s.set_total(100);
    // The last reported value starts at 0, so the first 0 is silent. After that 5, 3, 100 and 0
    // are reported and the repeated 5 and 3 are not. Going backwards is allowed here;
    // report_received is the one that refuses it.
    for (std::uint64_t bytes : {0, 5, 5, 3, 3, 100, 0})
        s.report_progress(bytes);
    EXPECT_EQ(taken_events(), (std::vector{progress(5, 100), progress(3, 100), progress(100, 100),
                                           progress(0, 100)}));
    EXPECT_EQ(s.last_reported(), 0u);
}

TEST_F(P2pSessionTest, ReportReceivedStopsBeforeTheLastByte) {
    // Reports are capped at total - 1. With a total of 1000, the value 1000 counts as 999, which
    // is silent if 999 was already reported and is sent as 999 otherwise. A total of 1 gives a cap
    // of 0, which is no change, and a total of 0 reports nothing at all.
    struct Case {
        std::uint64_t total;
        bool ack;
        std::vector<std::uint64_t> received;
        std::vector<std::uint64_t> events; // also the acknowledgements when asked for
    } cases[] = {
        {1000, true, {0, 500, 500, 999, 1000, 1000}, {500, 999}},
        {1000, false, {1000}, {999}},
        {0, true, {0, 10}, {}},
        {1, true, {1}, {}},
        {10, true, {7, 4}, {7}}, // never backwards
    };
    for (const auto& c : cases) {
        auto s = make_session();
        s.set_total(c.total);
        auto channel = std::make_shared<FakeLinkChannel>();
        std::optional<Link> link = Link::data_channel(channel);
        await(rt, [&]() -> asio::awaitable<void> {
            for (auto r : c.received)
                co_await s.report_received(r, link, c.ack);
        }());
        std::vector<TransferEvent> want;
        std::vector<std::string> acks;
        // One list gives both expectations, since an acknowledgement carries the same byte count
        // as its event.
        for (auto b : c.events) {
            want.push_back(progress(b, c.total));
            acks.push_back(R"({"type":"progress","bytes":)" + std::to_string(b) + "}");
        }
        EXPECT_EQ(taken_events(), want) << c.total;
        // Without acknowledgements the events are still sent, but the channel must stay empty.
        EXPECT_EQ(channel->sent(), c.ack ? acks : std::vector<std::string>{}) << c.total;
    }

    // Without a link only the event.
    auto s = make_session();
    s.set_total(10);
    // Acknowledgement is asked for, but there is no link to send it on; the event must come all
    // the same.
    await(rt, s.report_received(4, std::nullopt, true));
    EXPECT_EQ(taken_events(), std::vector{progress(4, 10)});
}

TEST_F(P2pSessionTest, ReceiverErrorTellsTheSenderWithinTwoSeconds) {
    auto s = make_session();
    // With no link there is nobody to tell, and the text comes straight back for the caller to use
    // as its own failure.
    EXPECT_EQ(await(rt, s.receiver_error(std::nullopt, "디스크 공간 부족")), "디스크 공간 부족");

    auto channel = std::make_shared<FakeLinkChannel>();
    std::optional<Link> link = Link::data_channel(channel);
    EXPECT_EQ(await(rt, s.receiver_error(link, "알 수 없는 전송 메시지")),
              "알 수 없는 전송 메시지");
    EXPECT_EQ(channel->sent(),
              std::vector<std::string>{R"({"type":"error","message":"알 수 없는 전송 메시지"})"});

    // From here on the channel never finishes a send, so only the session's own time limit can end
    // the call.
    channel->hang = true;
    auto start = Clock::now();
    // The text is returned although it never reached the sender: telling the other side is an
    // attempt and does not change the result.
    EXPECT_EQ(await(rt, s.receiver_error(link, "x")), "x");
    auto waited = Clock::now() - start;
    // At least two seconds shows that the send was given its full time; under three shows that it
    // was then abandoned.
    EXPECT_GE(waited, std::chrono::milliseconds(2000));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
}

TEST_F(P2pSessionTest, CloseIsIdempotent) {
    auto s = make_session();
    // Closing a session that has no connection must simply finish, and the session can still be
    // built afterwards.
    await(rt, s.close()); // never built
    ASSERT_TRUE(s.build_pc());
    await(rt, [&]() -> asio::awaitable<void> {
        rtc::SessionDescription offer{rtc::SdpType::offer, "v=1"}; // named: see above
        EXPECT_TRUE(co_await s.set_remote(offer));
        co_await s.close();
        co_await s.close();
        // Still marked applied; later candidates are buffered and never used.
        co_await s.add_candidate("late", "0", 0);
    }());
    EXPECT_EQ(s.pc(), nullptr);
    EXPECT_TRUE(s.remote_applied());
    // One "close" for two calls, and no entry for the late candidate, which never reached the
    // connection.
    EXPECT_EQ(pc->seen(), (std::vector<std::string>{"remote v=1", "close"}));
}

} // namespace
} // namespace qz::client::p2p
