// The transfer engine with fake transfer tasks: admission and its limit, which requests and
// signals reach a transfer, cancelling, withdrawing and shutting down, the terminal events, the
// settings, callbacks that call back in, and many threads at once.
#include "qz/client/p2p/p2p.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"
#include "support/ids.hpp"

#include <atomic>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/co_spawn.hpp>
#include <gtest/gtest.h>
#include <thread>

namespace qz::client::p2p {
namespace {

namespace asio = boost::asio;
namespace json = protocol::json;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;
using protocol::gateway::RejectReason;

using test::id;
const Uuid kOfferA = id(0xA1);
const Uuid kOfferB = id(0xB1);
const Uuid kAlice = id(0x01);
const Uuid kBob = id(0x02);
const Uuid kMallory = id(0x03);

SharedFile shared_file(std::string name) {
    return {"/data/" + name, name, 1234, std::nullopt};
}

// The non-ASCII name lets the event tests check that UTF-8 reaches the JSON unescaped.
P2pFile p2p_file(const Uuid& offer) {
    P2pFile f;
    f.offer_id = offer;
    f.filename = "보고서.pdf";
    f.content_type = "application/pdf";
    f.size = 5000;
    return f;
}

RtcSignal request(const Uuid& offer) {
    return sig::Request{offer};
}

// "cancel", or the signal's JSON, for each message queued now.
std::vector<std::string> drain(SessionRx& rx) {
    std::vector<std::string> out;
    // try_recv() does not wait, and its failure ends the loop for an empty queue and a closed one
    // alike, so callers that need the difference ask closed(). Messages are consumed, so a second
    // drain shows what arrived since.
    while (auto m = rx.try_recv()) {
        if (auto* s = std::get_if<session_msg::Signal>(&*m))
            out.push_back(json::to_json(s->signal));
        else
            out.push_back("cancel");
    }
    return out;
}

// One start of a fake transfer task, with what the engine gave it.
struct Start {
    TransferDirection direction;
    std::shared_ptr<Inner> engine;
    Uuid transfer_id;
    Uuid peer;
    Uuid offer_id;
    // A send fills this field; a reception fills file, destination and finalize instead.
    std::optional<SharedFile> shared;
    std::optional<P2pFile> file;
    std::filesystem::path destination;
    // Holding the receiving end keeps the queue open. A test plays a task that stopped reading by
    // moving it out and letting it go.
    SessionRx rx;
    Finalize finalize;
    std::size_t events_before; // events emitted when the task started
};

// An engine whose surroundings are lists. Its two callbacks append to signals and events, and its
// starters append to starts, under one mutex. The single-threaded tests read the lists without the
// lock straight after a call, which relies on the callbacks and starters having run before the
// engine returns.
class P2pEngineTest : public ::testing::Test {
protected:
    Runtime rt{2, 1};
    std::mutex mutex;
    std::vector<std::string> signals; // "to transfer_id signal-json"
    std::vector<std::string> events;  // event JSON
    std::vector<Start> starts;
    // Runs inside the fake starters, without the fixture's lock.
    std::function<void(const std::shared_ptr<Inner>&, const Uuid&)> on_start;
    // Called after the lock is released, because it may re-enter the engine and cause another
    // callback that takes the same non-recursive mutex.
    std::function<void()> in_callback;

    TransferTasks fake_tasks() {
        return {
            [this](std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid peer, Uuid offer_id,
                   SharedFile file, SessionRx rx) {
                record({TransferDirection::send,
                        engine,
                        transfer_id,
                        peer,
                        offer_id,
                        std::move(file),
                        std::nullopt,
                        {},
                        std::move(rx),
                        nullptr,
                        0});
                // Runs after the start is recorded, so a hook may finish the transfer at once and
                // the test can still inspect it.
                if (on_start)
                    on_start(engine, transfer_id);
            },
            [this](std::shared_ptr<Inner> engine, Uuid transfer_id, Uuid owner, P2pFile file,
                   std::filesystem::path destination, SessionRx rx, Finalize finalize) {
                record({TransferDirection::receive, engine, transfer_id, owner, file.offer_id,
                        std::nullopt, std::move(file), std::move(destination), std::move(rx),
                        std::move(finalize), 0});
                if (on_start)
                    on_start(engine, transfer_id);
            },
        };
    }

    void record(Start s) {
        std::lock_guard lock(mutex);
        // Replaces the 0 passed in. Counting under the lock that guards the push fixes which
        // events came before this start.
        s.events_before = events.size();
        starts.push_back(std::move(s));
    }

    // Engines built here all report into the same lists. Passing empty tasks gives one that can
    // start nothing.
    P2pEngine make(TransferTasks tasks) {
        return P2pEngine(
            rt.executor(), P2pConfig{},
            [this](OutgoingSignal s) {
                {
                    std::lock_guard lock(mutex);
                    signals.push_back(protocol::to_string(s.to) + " " +
                                      protocol::to_string(s.transfer_id) + " " +
                                      json::to_json(s.signal));
                }
                if (in_callback)
                    in_callback();
            },
            [this](TransferEvent e) {
                {
                    std::lock_guard lock(mutex);
                    events.push_back(json::to_json(e));
                }
                if (in_callback)
                    in_callback();
            },
            std::move(tasks));
    }

    // Declared last because its initialiser calls make(), which needs the runtime and hands out
    // callbacks that use the lock, the lists and the hooks. Being last also makes it the first to
    // be destroyed, while those still exist.
    P2pEngine engine = make(fake_tasks());

    // Points into the vector, so the result is stale once another transfer starts and the vector
    // grows. Null means that no task was started for this id, which some tests check for.
    Start* start_of(const Uuid& transfer_id) {
        for (auto& s : starts)
            if (s.transfer_id == transfer_id)
                return &s;
        return nullptr;
    }
};

std::string str(const Uuid& u) {
    return protocol::to_string(u);
}

TEST_F(P2pEngineTest, AdmitsEightSendsAndAnswersTheNinthBusy) {
    engine.share(kOfferA, shared_file("a.txt"));
    // Receptions neither count towards the limit nor are limited themselves.
    engine.receive(kBob, p2p_file(kOfferB), "/dl/1");
    // Each request has its own user (0x40 and up) and its own transfer id (0x10 and up), so the
    // limit reached here is the engine's total and not one per peer.
    for (std::uint8_t i = 0; i < kMaxSends; ++i)
        engine.handle_signal(id(static_cast<std::uint8_t>(0x40 + i)),
                             id(static_cast<std::uint8_t>(0x10 + i)), request(kOfferA));
    engine.handle_signal(kMallory, id(0x20), request(kOfferA));
    auto later_receive = engine.receive(kBob, p2p_file(kOfferB), "/dl/2");

    // The admitted sends and the two receptions; the refused request left no start.
    ASSERT_EQ(starts.size(), kMaxSends + 2);
    EXPECT_EQ(signals, std::vector<std::string>{str(kMallory) + " " + str(id(0x20)) +
                                                R"( {"type":"reject","reason":"busy"})"});
    EXPECT_EQ(start_of(id(0x20)), nullptr);
    EXPECT_NE(start_of(later_receive), nullptr);
    EXPECT_TRUE(engine.is_sending(kOfferA));
    EXPECT_FALSE(engine.is_sending(kOfferB)); // receptions are not sends

    auto& first = *start_of(id(0x10));
    EXPECT_EQ(first.direction, TransferDirection::send);
    EXPECT_EQ(first.peer, id(0x40));
    EXPECT_EQ(first.offer_id, kOfferA);
    EXPECT_EQ(first.shared, shared_file("a.txt"));
    EXPECT_EQ(first.engine, engine.inner());

    // A finished send frees its place.
    engine.inner()->finish(id(0x10), Outcome::done());
    engine.handle_signal(kMallory, id(0x21), request(kOfferA));
    EXPECT_NE(start_of(id(0x21)), nullptr);
    EXPECT_EQ(signals.size(), 1u);
}

TEST_F(P2pEngineTest, RequestsThatStartNothing) {
    engine.share(kOfferA, shared_file("a.txt"));
    engine.share(kOfferB, shared_file("b.txt"));
    engine.handle_signal(kAlice, id(0x10), request(kOfferA));
    auto receiving = engine.receive(kBob, p2p_file(kOfferA), "/dl/a");
    engine.unshare(kOfferB);
    // The reception has already emitted its started event, so the cases compare against a baseline
    // rather than zero.
    const auto before_events = events.size();
    const auto before_starts = starts.size();

    struct Case {
        const char* name;
        Uuid transfer_id;
        Uuid offer;
    } cases[] = {
        {"same transfer id as a running send", id(0x10), kOfferA},
        {"same transfer id as a reception", receiving, kOfferA},
        {"offer never shared", id(0x11), id(0xEE)},
        {"offer withdrawn", id(0x12), kOfferB},
    };
    for (const auto& c : cases) {
        engine.handle_signal(kMallory, c.transfer_id, request(c.offer));
        EXPECT_EQ(starts.size(), before_starts) << c.name;
        // These requests get no reply at all, unlike one refused for being busy.
        EXPECT_TRUE(signals.empty()) << c.name;
        EXPECT_EQ(events.size(), before_events) << c.name;
    }
    // The running send kept its peer.
    engine.handle_signal(kAlice, id(0x10), sig::Answer{"sdp"});
    EXPECT_EQ(drain(start_of(id(0x10))->rx),
              std::vector<std::string>{R"({"type":"answer","sdp":"sdp"})"});
}

TEST_F(P2pEngineTest, SignalsReachATransferOnlyFromItsPeer) {
    engine.share(kOfferA, shared_file("a.txt"));
    engine.handle_signal(kAlice, id(0x10), request(kOfferA));
    auto receiving = engine.receive(kBob, p2p_file(kOfferB), "/dl/b");

    engine.handle_signal(kAlice, id(0x10), sig::Answer{"v=0"});
    engine.handle_signal(kMallory, id(0x10), sig::Answer{"forged"});
    // kBob is a known peer, yet of another transfer, so the check must be made per transfer. Had
    // the signal got through, drain() would list its JSON.
    engine.handle_signal(kBob, id(0x10), sig::Cancel{});  // the other transfer's peer
    engine.handle_signal(kAlice, id(0x99), sig::Relay{}); // no such transfer
    engine.handle_signal(kBob, receiving, sig::Offer{"v=0"});
    engine.handle_signal(kAlice, receiving, sig::Reject{RejectReason::busy});
    engine.handle_signal(kBob, receiving, sig::Candidate{"c", "0", 0});

    EXPECT_EQ(drain(start_of(id(0x10))->rx),
              std::vector<std::string>{R"({"type":"answer","sdp":"v=0"})"});
    // The two signals from kBob arrive in the order sent, and the reject from kAlice between them
    // is absent.
    EXPECT_EQ(drain(start_of(receiving)->rx),
              (std::vector<std::string>{
                  R"({"type":"offer","sdp":"v=0"})",
                  R"({"type":"candidate","candidate":"c","sdp_mid":"0","sdp_mline_index":0})"}));
    EXPECT_TRUE(signals.empty());
}

TEST_F(P2pEngineTest, CancelReachesOnlyARunningReader) {
    auto a = engine.receive(kBob, p2p_file(kOfferA), "/dl/a");
    auto b = engine.receive(kBob, p2p_file(kOfferB), "/dl/b");

    // True means the message was queued. The entry stays until finish(), so cancelling is a
    // request to the task and not its end.
    EXPECT_TRUE(engine.cancel(a));
    EXPECT_EQ(drain(start_of(a)->rx), std::vector<std::string>{"cancel"});
    EXPECT_FALSE(engine.cancel(id(0x77)));

    // The task stopped reading: its entry stays, but nothing reaches it.
    { auto gone = std::move(start_of(b)->rx); }
    EXPECT_FALSE(engine.cancel(b));

    engine.inner()->finish(a, Outcome::cancelled());
    EXPECT_FALSE(engine.cancel(a));
    // The last sender went with the entry: the queue reads as closed.
    EXPECT_FALSE(start_of(a)->rx.try_recv().has_value());
    // closed() is needed here because try_recv() fails for a queue that is merely empty too.
    EXPECT_TRUE(start_of(a)->rx.closed());
}

TEST_F(P2pEngineTest, UnshareCancelsTheSendsOfThatOfferOnly) {
    engine.share(kOfferA, shared_file("a.txt"));
    engine.share(kOfferB, shared_file("b.txt"));
    engine.handle_signal(kAlice, id(0x10), request(kOfferA));
    engine.handle_signal(kBob, id(0x11), request(kOfferA));
    engine.handle_signal(kAlice, id(0x12), request(kOfferB));
    // Same offer id, opposite direction: unshare() must go by both, or it would cancel this
    // reception as well.
    auto receiving = engine.receive(kBob, p2p_file(kOfferA), "/dl/a"); // a peer's offer A

    EXPECT_TRUE(engine.unshare(kOfferA));
    EXPECT_FALSE(engine.is_shared(kOfferA));
    EXPECT_EQ(drain(start_of(id(0x10))->rx), std::vector<std::string>{"cancel"});
    EXPECT_EQ(drain(start_of(id(0x11))->rx), std::vector<std::string>{"cancel"});
    EXPECT_TRUE(drain(start_of(id(0x12))->rx).empty());
    EXPECT_TRUE(drain(start_of(receiving)->rx).empty());

    // Withdrawn again, or never shared: false, but running sends are still told.
    EXPECT_FALSE(engine.unshare(kOfferA));
    // The return value speaks of the registry alone; the send is still running and so is told a
    // second time.
    EXPECT_EQ(drain(start_of(id(0x10))->rx), std::vector<std::string>{"cancel"});
    EXPECT_FALSE(engine.unshare(id(0xEE)));

    events.clear();
    engine.inner()->finish(id(0x10), Outcome::cancelled());
    engine.inner()->finish(id(0x11), Outcome::cancelled());
    EXPECT_FALSE(engine.is_sending(kOfferA));
    EXPECT_EQ(events, (std::vector<std::string>{
                          R"({"kind":"cancelled","id":")" + str(id(0x10)) + R"("})",
                          R"({"kind":"cancelled","id":")" + str(id(0x11)) + R"("})"}));
}

TEST_F(P2pEngineTest, ShareReplacesAndSharedIsASnapshot) {
    engine.share(kOfferA, shared_file("old.txt"));
    engine.share(kOfferA, shared_file("new.txt"));
    engine.share(kOfferB, shared_file("b.txt"));
    auto list = engine.shared();
    engine.unshare(kOfferB);

    // Sorted by id so that the comparison does not depend on the order in which shared() lists
    // offers.
    std::sort(list.begin(), list.end(), [](auto& x, auto& y) { return x.first < y.first; });
    // kOfferA appears once with its newer file, and kOfferB is still there because the list was
    // taken before the withdrawal.
    EXPECT_EQ(list,
              (OfferList{{kOfferA, shared_file("new.txt")}, {kOfferB, shared_file("b.txt")}}));
    EXPECT_TRUE(engine.is_shared(kOfferA));
    EXPECT_FALSE(engine.is_shared(kOfferB));
}

TEST_F(P2pEngineTest, ShutdownEmptiesTheRegistryAndCancelsEverything) {
    engine.share(kOfferA, shared_file("a.txt"));
    engine.share(kOfferB, shared_file("b.txt"));
    engine.handle_signal(kAlice, id(0x10), request(kOfferA));
    auto receiving = engine.receive(kBob, p2p_file(kOfferB), "/dl/b");

    engine.shutdown();
    EXPECT_TRUE(engine.shared().empty());
    EXPECT_EQ(drain(start_of(id(0x10))->rx), std::vector<std::string>{"cancel"});
    EXPECT_EQ(drain(start_of(receiving)->rx), std::vector<std::string>{"cancel"});
    EXPECT_TRUE(engine.is_sending(kOfferA)); // entries stay until their tasks end

    engine.inner()->finish(id(0x10), Outcome::cancelled());
    engine.inner()->finish(receiving, Outcome::cancelled());
    EXPECT_FALSE(engine.is_sending(kOfferA));
    EXPECT_FALSE(engine.cancel(receiving));
    engine.handle_signal(kAlice, id(0x11), request(kOfferA)); // the offer went with shutdown
    EXPECT_EQ(starts.size(), 2u);
}

TEST_F(P2pEngineTest, FinishEmitsOneTerminalEventPerOutcome) {
    struct Case {
        Outcome outcome;
        // False passes finish() an id the engine has no entry for; the event is emitted all the
        // same.
        bool with_entry;
        const char* event; // $ the transfer id
    } cases[] = {
        {Outcome::done(), true, R"({"kind":"completed","id":"$"})"},
        {Outcome::cancelled(), true, R"({"kind":"cancelled","id":"$"})"},
        {Outcome::failed("전송 실패: \"x\"\n"), true,
         R"({"kind":"failed","id":"$","error":"전송 실패: \"x\"\n"})"},
        {Outcome::done(), false, R"({"kind":"completed","id":"$"})"},
        {Outcome::cancelled(), false, R"({"kind":"cancelled","id":"$"})"},
        {Outcome::failed("없음"), false, R"({"kind":"failed","id":"$","error":"없음"})"},
    };
    for (const auto& c : cases) {
        Uuid transfer_id =
            c.with_entry ? engine.receive(kBob, p2p_file(kOfferA), "/dl") : protocol::uuid_v4();
        // A case with an entry has just emitted its started event, which is not under test here.
        events.clear();
        engine.inner()->finish(transfer_id, c.outcome);
        std::string want = c.event;
        want.replace(want.find('$'), 1, str(transfer_id));
        EXPECT_EQ(events, std::vector<std::string>{want});
        EXPECT_FALSE(engine.cancel(transfer_id));
    }
}

TEST_F(P2pEngineTest, ReceiveEmitsStartedBeforeItsTaskStarts) {
    auto transfer_id = engine.receive(kBob, p2p_file(kOfferA), "/home/mj/Downloads/보고서.pdf");

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], R"({"kind":"started","id":")" + str(transfer_id) +
                             R"(","mode":"p2p","direction":"receive","filename":"보고서.pdf",)"
                             R"("total":5000,"peer":")" +
                             str(kBob) + R"(","file_id":")" + str(kOfferA) + R"("})");
    auto* s = start_of(transfer_id);
    ASSERT_NE(s, nullptr);
    // The started event was already out when the task began, so no event from the task can precede
    // it.
    EXPECT_EQ(s->events_before, 1u);
    EXPECT_EQ(s->direction, TransferDirection::receive);
    EXPECT_EQ(s->peer, kBob);
    EXPECT_EQ(s->file, p2p_file(kOfferA));
    EXPECT_EQ(s->destination, "/home/mj/Downloads/보고서.pdf");
    ASSERT_TRUE(s->finalize);
    EXPECT_TRUE(test::await(rt, s->finalize()).has_value());
    EXPECT_NE(engine.receive(kBob, p2p_file(kOfferA), "/dl"), transfer_id);
}

TEST_F(P2pEngineTest, WithoutTransferTasks) {
    // Reports into the same lists as the fixture's engine, which stays idle in this test.
    auto bare = make({});
    bare.share(kOfferA, shared_file("a.txt"));
    bare.handle_signal(kAlice, id(0x10), request(kOfferA));
    // The offer is shared and no send is running, so the refusal comes from the absent starter,
    // with a reason other than busy.
    EXPECT_EQ(signals, std::vector<std::string>{str(kAlice) + " " + str(id(0x10)) +
                                                R"( {"type":"reject","reason":"unavailable"})"});
    EXPECT_FALSE(bare.is_sending(kOfferA));

    auto transfer_id = bare.receive(kBob, p2p_file(kOfferB), "/dl");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].find(R"("kind":"started")"), std::string::npos);
    // The started event is still followed by a terminal one, so an observer is not left with a
    // transfer that never ends.
    EXPECT_EQ(events[1], R"({"kind":"failed","id":")" + str(transfer_id) +
                             R"(","error":"internal: no receiving task"})");
    EXPECT_FALSE(bare.cancel(transfer_id));
}

TEST_F(P2pEngineTest, Settings) {
    P2pConfig defaults;
    EXPECT_EQ(defaults.relay_max_bytes, std::nullopt);
    EXPECT_EQ(defaults.udp_addrs, std::vector<std::string>{"0.0.0.0:0"});
    EXPECT_EQ(defaults.tcp_addrs, std::vector<std::string>{"0.0.0.0:0"});
    EXPECT_TRUE(defaults.ice_servers.empty());
    EXPECT_FALSE(defaults.relay.has_value());
    EXPECT_EQ(defaults.direct_timeout, std::chrono::seconds(8));
    EXPECT_EQ(defaults.relay_policy, P2pRelay::auto_);

    engine.set_relay_endpoint(RelayEndpoint{"wss://h/p2p/relay", "Bearer t"});
    ASSERT_TRUE(engine.inner()->config().relay.has_value());
    EXPECT_EQ(engine.inner()->config().relay->authorization, "Bearer t");

    struct Case {
        // Megabytes become bytes by a shift of 20: 100 gives 104857600, while 0 gives no value and
        // not a limit of zero bytes. The largest input needs 52 bits, so the conversion must widen
        // to 64 bits first.
        std::uint32_t mb;
        std::optional<std::uint64_t> bytes;
        P2pRelay policy;
    } cases[] = {
        {100, 104'857'600, P2pRelay::always},
        {0, std::nullopt, P2pRelay::off},
        {4095, 4095ull << 20, P2pRelay::auto_},
        {0xFFFFFFFF, 0xFFFFFFFFull << 20, P2pRelay::always},
    };
    for (const auto& c : cases) {
        ClientConfig cc;
        cc.ice_servers = {{{"stun:s:3478"}, std::nullopt, std::nullopt}};
        cc.p2p_relay = c.policy;
        cc.p2p_relay_max_mb = c.mb;
        engine.apply_client_config(cc);
        auto got = engine.inner()->config();
        EXPECT_EQ(got.relay_max_bytes, c.bytes) << c.mb;
        EXPECT_EQ(got.relay_policy, c.policy);
        EXPECT_EQ(got.ice_servers, cc.ice_servers);
        EXPECT_TRUE(got.relay.has_value()); // not the configuration's business
    }
    engine.set_relay_endpoint(std::nullopt);
    EXPECT_FALSE(engine.inner()->config().relay.has_value());
}

TEST(P2pEngineIceServers, MapsInOrderWithEmptyTextsForAbsentValues) {
    // The second entry has two addresses, which must stay together and in order under one set of
    // credentials.
    std::vector<IceServer> in = {
        {{"stun:a:3478"}, std::nullopt, std::nullopt},
        {{"turn:b:3478?transport=udp", "turns:b:5349"}, "user", "secret"},
    };
    EXPECT_EQ(ice_servers(in),
              (std::vector<rtc::IceServer>{
                  {{"stun:a:3478"}, "", ""},
                  {{"turn:b:3478?transport=udp", "turns:b:5349"}, "user", "secret"}}));
    EXPECT_TRUE(ice_servers({}).empty());
}

TEST_F(P2pEngineTest, CallbacksAndTasksMayCallBackIn) {
    engine.share(kOfferA, shared_file("a.txt"));
    std::atomic<int> reentered = 0;
    // These calls would deadlock if the engine still held a non-recursive lock of its own while
    // calling out.
    in_callback = [&] {
        (void)engine.is_sending(kOfferA);
        (void)engine.shared();
        (void)engine.cancel(id(0x10));
        engine.set_relay_endpoint(std::nullopt);
        ++reentered;
    };
    // A task that ends before its starter returns.
    on_start = [&](const std::shared_ptr<Inner>& inner, const Uuid& transfer_id) {
        (void)engine.is_sending(kOfferA);
        // Finishing inside the starter works only if the entry is in the table before the starter
        // runs; added afterwards, it would stay behind for good and keep its place under the
        // limit.
        inner->finish(transfer_id, Outcome::failed("x"));
    };
    engine.handle_signal(kAlice, id(0x10), request(kOfferA));
    auto r = engine.receive(kBob, p2p_file(kOfferB), "/dl");
    // Without the hook the next sends stay running. The failed one gave its place back, so all
    // kMaxSends fit and the one after them is refused.
    on_start = nullptr;
    for (std::uint8_t i = 0; i < kMaxSends; ++i)
        engine.handle_signal(kAlice, id(static_cast<std::uint8_t>(0x20 + i)), request(kOfferA));
    engine.handle_signal(kAlice, id(0x30), request(kOfferA)); // busy, through on_signal

    EXPECT_FALSE(engine.cancel(r));
    EXPECT_EQ(events.size(), 3u); // failed (send), started and failed (receive)
    EXPECT_EQ(signals.size(), 1u);
    EXPECT_EQ(reentered, 4);
}

// Awaiting the queue: a race against a timer that takes nothing, a message sent later from
// another thread, and the close once the entry is gone, after what was queued before it.
TEST_F(P2pEngineTest, TaskAwaitsItsQueue) {
    using namespace asio::experimental::awaitable_operators;
    auto transfer_id = engine.receive(kBob, p2p_file(kOfferA), "/dl");
    SessionRx rx = std::move(start_of(transfer_id)->rx);
    // Declared outside the coroutine so that it can be joined after the coroutine has returned.
    std::thread other;

    auto task = [&]() -> asio::awaitable<std::vector<std::string>> {
        std::vector<std::string> seen;
        // The races run on a strand, as the transfer tasks do.
        auto ex = asio::make_strand(co_await asio::this_coro::executor);
        auto race = [&](std::chrono::milliseconds limit) -> asio::awaitable<void> {
            asio::steady_timer timer(ex, limit);
            // The || operator ends with the first of the two and cancels the other; index 0 is the
            // queue. ready() takes no message, so the offer is still there for recv().
            auto won = co_await (rx.ready() || timer.async_wait(asio::use_awaitable));
            seen.push_back(won.index() == 0 ? "ready" : "timer");
        };
        co_await asio::co_spawn(ex, race(std::chrono::milliseconds(20)), asio::use_awaitable);
        engine.handle_signal(kBob, transfer_id, sig::Offer{"v=0"});
        // The offer is already queued; the 20 seconds merely bound a failure.
        co_await asio::co_spawn(ex, race(std::chrono::seconds(20)), asio::use_awaitable);
        other = std::thread([&] {
            engine.handle_signal(kBob, transfer_id, sig::Relay{});
            // Closes the queue right behind the relay signal, which must still be delivered before
            // recv() reports the end.
            engine.inner()->finish(transfer_id, Outcome::done());
        });
        // recv() yields nothing once the queue is both closed and drained, which ends the loop.
        while (auto m = co_await rx.recv())
            seen.push_back(std::holds_alternative<session_msg::Cancel>(*m)
                               ? "cancel"
                               : json::to_json(std::get<session_msg::Signal>(*m).signal));
        seen.push_back("closed");
        co_return seen;
    };
    auto seen = test::await(rt, task());
    other.join();
    EXPECT_EQ(seen, (std::vector<std::string>{"timer", "ready", R"({"type":"offer","sdp":"v=0"})",
                                              R"({"type":"relay"})", "closed"}));
}

// Many threads share, withdraw, request, signal, cancel and finish at once; afterwards every
// admitted send ended with exactly one terminal event and the table is empty. A request may
// meet its offer withdrawn, so not every request is answered.
TEST_F(P2pEngineTest, ConcurrentUse) {
    std::atomic<bool> stop = false;
    std::mutex pending_mutex;
    std::vector<Uuid> pending;
    // The hook can run on several threads at once and is called without the fixture's lock, so the
    // list has a mutex of its own.
    on_start = [&](const std::shared_ptr<Inner>&, const Uuid& transfer_id) {
        std::lock_guard lock(pending_mutex);
        pending.push_back(transfer_id);
    };
    auto finisher = std::thread([&] {
        // Leaves only when stop is set and the list is empty. Since stop is set after the
        // requesting threads have been joined, no id can be added after that, and none is left
        // unfinished.
        while (!stop || [&] {
            std::lock_guard lock(pending_mutex);
            return !pending.empty();
        }()) {
            std::vector<Uuid> now;
            {
                std::lock_guard lock(pending_mutex);
                // Taken in one swap, so finish() runs without the lock that the starters need.
                now.swap(pending);
            }
            for (auto& t : now)
                engine.inner()->finish(t, Outcome::done());
            std::this_thread::yield();
        }
    });

    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const Uuid user = id(static_cast<std::uint8_t>(0x60 + t));
            for (int i = 0; i < kRounds; ++i) {
                Uuid transfer_id = protocol::uuid_v4();
                // The threads all use the same two offers, so they contend over both the registry
                // and the limit.
                Uuid offer = i % 2 ? kOfferA : kOfferB;
                engine.share(offer, shared_file("f"));
                engine.handle_signal(user, transfer_id, request(offer));
                engine.handle_signal(user, transfer_id, sig::Answer{"sdp"});
                // Rounds 0, 7, 14 and so on, 43 per thread. As 7 is odd, they alternate between
                // the two offers.
                if (i % 7 == 0)
                    engine.unshare(offer);
                (void)engine.cancel(transfer_id);
                (void)engine.is_sending(offer);
                (void)engine.shared();
            }
        });
    for (auto& t : threads)
        t.join();
    stop = true;
    finisher.join();

    // Held to the end of the test, so the calls below must not emit a signal or event: the
    // callbacks lock the same mutex.
    std::lock_guard lock(mutex);
    std::size_t busy = 0;
    for (auto& s : signals)
        busy += s.find(R"("reason":"busy")") != std::string::npos;
    EXPECT_GT(starts.size(), 0u);
    // At most 4 * 300 = 1200 requests. The sum may fall short, since a request whose offer was
    // withdrawn by another thread gets neither a start nor a busy reply.
    EXPECT_LE(starts.size() + busy, std::size_t{kThreads * kRounds});
    // An admitted send emits no started event, so one terminal event each makes the counts equal.
    EXPECT_EQ(events.size(), starts.size());
    for (auto& s : starts)
        EXPECT_FALSE(engine.cancel(s.transfer_id));
    EXPECT_FALSE(engine.is_sending(kOfferA));
    EXPECT_FALSE(engine.is_sending(kOfferB));
}

} // namespace
} // namespace qz::client::p2p
