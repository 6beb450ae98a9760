// The sending task through the engine: the file check, the direct path against a fake peer
// connection and data channel, its failures and cancellation, and the relay path against the
// dev server's relay with the test playing the receiver.
#include "qz/client/p2p/p2p_relay.hpp"
#include "qz/client/p2p/p2p_send.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"
#include "support/devserver.hpp"
#include "support/ids.hpp"
#include "support/p2p_fakes.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <openssl/evp.h>
#include <thread>

namespace qz::client::p2p {
namespace {

namespace asio = boost::asio;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;
using protocol::gateway::RejectReason;
using test::await;
using namespace std::chrono_literals;

template <class T> using StackResult = qz::Result<T, std::string>;

using test::FakeChannel;
using test::FakePc;
using test::id;
const Uuid kTransfer = id(0x10);
const Uuid kPeer = id(0x02);
const Uuid kOffer = id(0x30);

// Turns the payload bytes of an event into a string one for one, so that it can be compared with a
// JSON literal.
std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Hashes in one call, apart from the sending code, so the digest in the done message is checked
// against a second calculation. EVP_Digest needs the length pointer's value only as an output; the
// array already fixes the size at 32 bytes, which gives 64 hex digits.
std::string sha256_hex(const Bytes& data) {
    std::array<std::uint8_t, 32> md{};
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), md.data(), &len, EVP_sha256(), nullptr);
    return hex(md);
}

// Copies the characters into the event's own Bytes, so the event may be queued and read after the
// string passed in has gone.
LinkEvent text_event(std::string_view text) {
    return LinkEvent::text(Bytes(text.begin(), text.end()));
}

// Content in which lost or swapped blocks show up. With i * 13 alone the bytes would repeat every
// 256; the i / 251 term shifts them, so byte 0 is 0 while byte 256 is 3328 + 1 = 3329, which is 1
// after truncation. The whole sequence repeats only after 64256 bytes.
Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    return b;
}

// Runs a real engine whose two callbacks append to signals and events under the mutex and wake
// whoever waits on the condition variable. A test calls start, waits for a signal, then plays the
// remote side through the engine, the fake channel or the saved handler, and reads the result with
// outcome.
class SendTest : public ::testing::Test {
protected:
    // Also called by hand inside some tests' loops, to give a case a fresh channel and connection
    // with nothing left from the case before.
    void SetUp() override {
        // The process id and the test name keep test processes running side by side out of each
        // other's directories.
        dir = std::filesystem::temp_directory_path() /
              ("qz-send-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run or an earlier SetUp of the same test left under this name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        channel = std::make_shared<FakeChannel>(rt.executor());
        pc = std::make_shared<FakePc>(channel);
    }
    // The engine's callbacks use this fixture's fields, so it is shut down before they are
    // destroyed and before the shared file is deleted. It is empty when a test has reset it or was
    // skipped before calling start.
    void TearDown() override {
        if (engine)
            engine->shutdown();
        std::filesystem::remove_all(dir);
    }

    // Shares the file and lets the peer request it; `before_request` may change it first.
    void start(P2pConfig config, const Bytes& content, std::uint64_t offered_size,
               Uuid transfer = kTransfer, const std::function<void()>& before_request = {}) {
        // A test may call start repeatedly. The previous engine is stopped before its file is
        // overwritten and before emplace replaces it.
        if (engine)
            engine->shutdown();
        file = dir / "보고서.bin";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete on disk before it is shared.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        // Takes the limits as they are now, so a test that wants other ones changes them before
        // calling start.
        SendOptions options{rt.blocking_executor(), {}, limits};
        // Stands in for the WebRTC stack. The handler is stored without the mutex, so tests use it
        // only after wait_offer has shown, through the lock, that the sending task got past this
        // point.
        options.make_pc = [this](asio::any_io_executor, rtc::Config,
                                 std::shared_ptr<rtc::Handler> h)
            -> qz::Result<std::shared_ptr<rtc::PeerConnection>, std::string> {
            handler = h;
            if (refuse_pc)
                return qz::unexpected(std::string("no stack"));
            return std::shared_ptr<rtc::PeerConnection>(pc);
        };
        TransferTasks tasks;
        tasks.send = sending_task(std::move(options));
        engine.emplace(
            rt.executor(), std::move(config),
            [this](OutgoingSignal s) {
                std::lock_guard lock(mutex);
                signals.push_back(std::move(s.signal));
                changed.notify_all();
            },
            [this](TransferEvent e) {
                std::lock_guard lock(mutex);
                events.push_back(std::move(e));
                changed.notify_all();
            },
            tasks);
        // The offered size is passed separately from the content, which lets a test offer 11 bytes
        // for a file that holds 10.
        engine->share(kOffer, SharedFile{file, "보고서.bin", offered_size, std::nullopt});
        // Runs after sharing and before the request, the window in which a real file could change
        // under its offer.
        if (before_request)
            before_request();
        // The peer's request for the offer is what starts the sending task.
        engine->handle_signal(kPeer, transfer, sig::Request{kOffer});
    }

    // The predicate runs with the mutex held, so it must not lock it again; has_signal and ended
    // therefore take no lock themselves. Returns false if the predicate still fails at the limit.
    template <class Pred> bool wait(Pred pred, std::chrono::milliseconds limit = 15s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return pred(); });
    }
    // The caller holds the mutex, either through wait or with its own lock.
    template <class T> bool has_signal() {
        return std::any_of(signals.begin(), signals.end(),
                           [](auto& s) { return std::holds_alternative<T>(s); });
    }
    // Looks only at the newest event, so it is true only while a terminal event is the last one
    // recorded. The caller holds the mutex.
    bool ended() {
        return !events.empty() && (std::holds_alternative<transfer::Completed>(events.back()) ||
                                   std::holds_alternative<transfer::Failed>(events.back()) ||
                                   std::holds_alternative<transfer::Cancelled>(events.back()));
    }
    // The terminal event's text: "completed", "cancelled" or the failure text.
    std::string outcome() {
        // Locks the mutex itself, so it must be called without it. A transfer that never ends
        // gives "no end" after the wait limit, which then fails the caller's comparison.
        if (!wait([&] { return ended(); }))
            return "no end";
        std::lock_guard lock(mutex);
        if (auto* f = std::get_if<transfer::Failed>(&events.back()))
            return f->error;
        return std::holds_alternative<transfer::Completed>(events.back()) ? "completed"
                                                                          : "cancelled";
    }
    // A failed ASSERT returns from this helper only; the test that called it carries on.
    void wait_offer() {
        ASSERT_TRUE(wait([&] { return has_signal<sig::Offer>(); }));
    }

    // Declared first and so destroyed last, after the engine, the channel and the connection that
    // use its executors.
    Runtime rt{4, 1};
    std::filesystem::path dir, file;
    SendLimits limits;
    std::shared_ptr<FakeChannel> channel;
    std::shared_ptr<FakePc> pc;
    std::shared_ptr<rtc::Handler> handler;
    bool refuse_pc = false;
    std::optional<P2pEngine> engine;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RtcSignal> signals;
    std::vector<TransferEvent> events;
};

P2pConfig direct_only() {
    P2pConfig c;
    c.relay_policy = protocol::api::P2pRelay::off;
    return c;
}

TEST(RoutePlan, FromPolicyRelayAndLimit) {
    RelayEndpoint relay{"wss://x/api/v1/p2p/relay", "Bearer t"};
    using protocol::api::P2pRelay;
    // The plan is asked for a file of 100 bytes. A limit of 99 rules the relay out even under
    // "always", while a limit of exactly 100 allows it and no limit allows any size. Without a
    // relay endpoint both relay policies come down to the direct path.
    struct Case {
        P2pRelay policy;
        bool relay;
        std::optional<std::uint64_t> max;
        RoutePlan plan;
    } cases[] = {
        {P2pRelay::off, true, std::nullopt, RoutePlan::direct_only},
        {P2pRelay::auto_, false, std::nullopt, RoutePlan::direct_only},
        {P2pRelay::always, false, std::nullopt, RoutePlan::direct_only},
        {P2pRelay::auto_, true, 99, RoutePlan::direct_only},
        {P2pRelay::always, true, 99, RoutePlan::direct_only},
        {P2pRelay::auto_, true, 100, RoutePlan::direct_then_relay},
        {P2pRelay::always, true, std::nullopt, RoutePlan::relay_only},
    };
    for (const auto& c : cases) {
        P2pConfig config;
        config.relay_policy = c.policy;
        if (c.relay)
            config.relay = relay;
        config.relay_max_bytes = c.max;
        EXPECT_EQ(route_plan(config, 100), c.plan) << static_cast<int>(c.policy) << c.relay;
    }
}

TEST_F(SendTest, FileThatIsNoLongerTheOfferIsRejectedWithoutEvents) {
    enum class Change { missing, directory, size };
    for (auto change : {Change::missing, Change::directory, Change::size}) {
        SCOPED_TRACE(static_cast<int>(change));
        signals.clear();
        events.clear();
        // The offer stays; the file behind it changes after sharing.
        start(direct_only(), pattern(10), change == Change::size ? 11 : 10, kTransfer, [&] {
            // The size case is already set up by offering 11 bytes for a 10-byte file, so the disk
            // is left alone.
            if (change == Change::size)
                return;
            std::filesystem::remove(file);
            if (change == Change::directory)
                std::filesystem::create_directory(file);
        });
        ASSERT_TRUE(wait([&] { return !signals.empty(); }));
        std::this_thread::sleep_for(50ms); // nothing else may follow
        std::lock_guard lock(mutex);
        // Compares the whole list, so a second signal of any kind would fail as well.
        EXPECT_EQ(signals, std::vector<RtcSignal>{sig::Reject{RejectReason::unavailable}});
        EXPECT_TRUE(events.empty());
        // Removes a directory as well as a file; otherwise the next round could not create its
        // file under the same name.
        std::filesystem::remove_all(file);
    }
    // The entries are gone: nothing is still sending the offer.
    for (int i = 0; i < 100 && engine->is_sending(kOffer); ++i)
        std::this_thread::sleep_for(10ms);
    // The reject can be seen before the engine has dropped its entry, so the loop above polls for
    // up to one second (100 times 10 ms) before this check.
    EXPECT_FALSE(engine->is_sending(kOffer));
}

TEST_F(SendTest, DirectPathStreamsTheFileAndCompletesOnOk) {
    const Bytes content = pattern(40000);
    start(direct_only(), content, content.size());
    wait_offer();
    EXPECT_EQ(pc->label, "qz-file");
    engine->handle_signal(kPeer, kTransfer, sig::Answer{"v=0 answer"});
    engine->handle_signal(kPeer, kTransfer, sig::Answer{"v=0 second"}); // ignored
    // Streaming starts when the channel opens. Two texts are then awaited, the header and the done
    // message, and the binary chunks are complete once the second is there.
    channel->push(LinkEvent::open());
    ASSERT_TRUE(channel->wait_texts(2));

    {
        std::lock_guard lock(channel->mutex);
        EXPECT_EQ(channel->texts[0],
                  R"({"type":"header","filename":"보고서.bin","size":40000,"progress":true})");
        EXPECT_EQ(channel->texts[1],
                  R"({"type":"done","sha256":")" + sha256_hex(content) + R"("})");
        Bytes got;
        // Only the upper limit of a chunk and the joined content are fixed, so the split into
        // chunks may change without breaking the test.
        for (const auto& c : channel->chunks) {
            EXPECT_LE(c.size(), kDirectChunkSize);
            got.insert(got.end(), c.begin(), c.end());
        }
        EXPECT_EQ(got, content);
    }
    // Acknowledgements beyond what was sent, at the total, or going back are not shown.
    for (std::string p : {"20000", "50000", "40000", "10000"})
        channel->push(text_event(R"({"type":"progress","bytes":)" + p + "}"));
    channel->push(text_event(R"({"type":"ok"})"));
    EXPECT_EQ(outcome(), "completed");

    std::lock_guard lock(mutex);
    EXPECT_EQ(signals.front(), RtcSignal(sig::Offer{"v=0 offer"}));
    // The second answer left no trace: only the first reached the connection.
    EXPECT_EQ(pc->remotes, std::vector<std::string>{"v=0 answer"});
    // Of the four acknowledgements only 20000 appears here. The 40000 entry comes with the
    // receiver's ok, directly before Completed, so full progress is shown only once the receiver
    // has confirmed.
    const std::vector<TransferEvent> want{
        transfer::Started{kTransfer, transfer::TransferMode::p2p, TransferDirection::send,
                          "보고서.bin", 40000, kPeer, kOffer},
        transfer::Route{kTransfer, transfer::TransferRoute::direct},
        transfer::Progress{kTransfer, 20000, 40000},
        transfer::Progress{kTransfer, 40000, 40000},
        transfer::Completed{kTransfer},
    };
    EXPECT_EQ(events, want);
    // Read as soon as Completed has arrived, so the connection has to be closed before that event
    // is sent.
    EXPECT_TRUE(pc->closed);
}

TEST_F(SendTest, DirectOnlyFailuresGiveTheirTexts) {
    enum class Fault { no_stack, connection_failed, never_opens, receiver_error, bad_answer };
    struct Case {
        Fault fault;
        std::string text;
    } cases[] = {
        {Fault::no_stack, "WebRTC 초기화 실패: no stack"},
        {Fault::connection_failed, "받는 사람과 연결하지 못했습니다."},
        {Fault::never_opens, "받는 사람과 연결하지 못했습니다 (시간 초과)."},
        {Fault::receiver_error, "받는 쪽 오류: 디스크 공간이 부족합니다."},
        {Fault::bad_answer, "잘못된 SDP answer: SDP must begin with a version line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        signals.clear();
        events.clear();
        refuse_pc = c.fault == Fault::no_stack;
        // Makes the never_opens case end quickly. The limit holds for the other cases too, so
        // their fault has to arrive within the same 300 ms.
        limits.link_wait = 300ms;
        start(direct_only(), pattern(100), 100);
        // A refused connection never produces an offer, so waiting for one would run into the time
        // limit and fail.
        if (c.fault != Fault::no_stack)
            wait_offer();
        switch (c.fault) {
        case Fault::connection_failed:
            handler->on_connection_state_change(rtc::PeerConnectionState::failed);
            break;
        case Fault::receiver_error: {
            channel->push(LinkEvent::open());
            channel->push(text_event(R"({"type":"error","message":"디스크 공간이 부족합니다."})"));
            break;
        }
        case Fault::bad_answer:
            engine->handle_signal(kPeer, kTransfer, sig::Answer{"garbage"});
            // Text without the leading version line of an SDP, which is what the expected error
            // complains about.
            break;
        // Nothing to do: no_stack has failed already, and never_opens runs into the 300 ms link
        // wait.
        default:
            break;
        }
        EXPECT_EQ(outcome(), c.text);
        std::lock_guard lock(mutex);
        // Reject goes out only when no connection could be built. After an offer has been sent, a
        // failure shows up as an event and not as a Reject.
        EXPECT_EQ(has_signal<sig::Reject>(), c.fault == Fault::no_stack);
        if (c.fault == Fault::no_stack) {
            EXPECT_EQ(signals.back(), RtcSignal(sig::Reject{RejectReason::no_connection}));
        }
        // With the relay policy off, no failure of the direct path may lead to the relay.
        EXPECT_FALSE(has_signal<sig::Relay>());
        engine->shutdown();
        engine.reset();
    }
}

TEST_F(SendTest, CancelFromEngineOrPeerIsAnsweredWithCancel) {
    for (bool from_peer : {false, true}) {
        SCOPED_TRACE(from_peer);
        SetUp();
        signals.clear();
        events.clear();
        start(direct_only(), pattern(100), 100);
        wait_offer();
        if (from_peer)
            engine->handle_signal(kPeer, kTransfer, sig::Cancel{});
        else
            EXPECT_TRUE(engine->cancel(kTransfer));
        EXPECT_EQ(outcome(), "cancelled");
        std::lock_guard lock(mutex);
        // The last signal is a Cancel in both rounds, so a Cancel from the peer is echoed and not
        // just accepted.
        EXPECT_EQ(signals.back(), RtcSignal(sig::Cancel{}));
        EXPECT_TRUE(pc->closed);
        engine.reset();
    }
}

// The relay path with the test as the receiver on the dev server's relay.
class SendRelayTest : public SendTest {
protected:
    void SetUp() override {
        // The override hides the base version, so it is called here to create the directory and
        // the fakes.
        SendTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body is not run; TearDown still is, with no
        // engine to stop.
        if (!test::DevServer::available())
            GTEST_SKIP() << "node is not installed";
        server = test::DevServer::start();
        auto api = ApiClient::create(rt.executor(), server->base_url(),
                                     server->sign_in("admin", "kelvo-admin"));
        ASSERT_TRUE(api) << api.error().display();
        relay = *api->relay_endpoint();
    }
    std::unique_ptr<test::DevServer> server;
    RelayEndpoint relay;
};

TEST_F(SendRelayTest, ReceiverGetsHeaderChunksAndDigestThenConfirmsOrRefuses) {
    using protocol::api::P2pRelay;
    struct Case {
        P2pRelay policy;
        bool refuse_pc; // "auto" whose direct setup fails falls back at once
        std::optional<std::string> receiver_error;
        std::string outcome;
    } cases[] = {
        {P2pRelay::always, false, std::nullopt, "completed"},
        {P2pRelay::auto_, true, std::nullopt, "completed"},
        {P2pRelay::always, false, "해시 불일치", "받는 쪽 오류: 해시 불일치"},
    };
    // Incremented before use, so the three cases run as transfers 0x41, 0x42 and 0x43 and do not
    // meet on the same relay server.
    std::uint8_t n = 0x40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        signals.clear();
        events.clear();
        refuse_pc = c.refuse_pc;
        const Uuid transfer = id(++n);
        // 66536 bytes, so the acknowledgement of 65536 sent below is still short of the total and
        // must be shown.
        const Bytes content = pattern(65536 + 1000);
        P2pConfig config;
        config.relay_policy = c.policy;
        config.relay = relay;
        start(config, content, content.size(), transfer);
        // The Relay signal tells the receiver to join, so the test connects only after seeing it.
        ASSERT_TRUE(wait([&] { return has_signal<sig::Relay>(); }));

        // The lambda is called at once and its coroutine refers to the captures inside the lambda
        // object. That temporary lives to the end of this statement, and await returns only when
        // the coroutine is done, so the captures stay valid.
        await(rt, [&]() -> asio::awaitable<void> {
            auto rx = co_await connect_relay(relay, transfer, "receiver");
            if (!rx) {
                // The ASSERT macros contain a plain return, which a coroutine does not allow, so
                // the failure is recorded and the coroutine left by hand.
                ADD_FAILURE() << rx.error();
                co_return;
            }
            EXPECT_EQ(co_await rx->events.recv(), LinkEvent::open());
            auto header = co_await rx->events.recv();
            EXPECT_TRUE(
                header &&
                as_text(header->data) ==
                    R"({"type":"header","filename":"보고서.bin","size":66536,"progress":true})");
            Bytes got;
            std::optional<LinkEvent> e;
            // Stops at the first event that is not binary and keeps it in e, where the done
            // message is expected. If the link ends first, e is empty and the check below fails
            // without reading it.
            while ((e = co_await rx->events.recv()) && e->kind == LinkEvent::Kind::binary) {
                EXPECT_LE(e->data.size(), kRelayChunkSize);
                got.insert(got.end(), e->data.begin(), e->data.end());
            }
            EXPECT_EQ(got, content);
            EXPECT_TRUE(e && as_text(e->data) ==
                                 R"({"type":"done","sha256":")" + sha256_hex(content) + R"("})");
            const Control progress = control::Progress{65536};
            (void)co_await rx->link.send_control(progress);
            Control last = control::Ok{};
            if (c.receiver_error)
                last = control::Error{*c.receiver_error};
            (void)co_await rx->link.send_control(last);
            // Stay connected until the sender has decided.
            for (int i = 0; i < 100; ++i) {
                {
                    // The lock is confined to this block because it must not be held across the
                    // co_await below: the callbacks need the mutex, and the coroutine may resume
                    // on another thread, which must not unlock it.
                    std::lock_guard lock(mutex);
                    if (ended())
                        break;
                }
                asio::steady_timer t(co_await asio::this_coro::executor, 50ms);
                co_await t.async_wait(asio::use_awaitable);
            }
        }());
        EXPECT_EQ(outcome(), c.outcome);
        std::lock_guard lock(mutex);
        // Holds for the "auto" case too: its connection is refused before any offer exists, so the
        // first signal is already Relay.
        EXPECT_EQ(signals.front(), RtcSignal(sig::Relay{}));
        EXPECT_FALSE(has_signal<sig::Offer>());
        // Guards the fixed indexes below. A refused transfer still has Started, Route, one
        // Progress and Failed.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[1],
                  TransferEvent(transfer::Route{transfer, transfer::TransferRoute::relay}));
        EXPECT_EQ(events[2], TransferEvent(transfer::Progress{transfer, 65536, 66536}));
        if (c.outcome == "completed") {
            // The receiver acknowledged only 65536 bytes; the step to 66536 comes with its ok,
            // just before Completed.
            EXPECT_EQ(events[events.size() - 2],
                      TransferEvent(transfer::Progress{transfer, 66536, 66536}));
        }
        engine->shutdown();
        engine.reset();
    }
}

} // namespace
} // namespace qz::client::p2p
