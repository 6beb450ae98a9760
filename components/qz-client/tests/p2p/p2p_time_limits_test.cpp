// The time limits of both transfer sides in virtual time, with the fake stack standing in for the
// peer connection: each limit fires on the first tick after its instant, with its text. Also the
// partial file of a reception that fails by an exception or never starts.
#include "qz/client/clock.hpp"
#include "qz/client/files.hpp"
#include "qz/client/p2p/p2p_receive.hpp"
#include "qz/client/p2p/p2p_received_file.hpp"
#include "qz/client/p2p/p2p_relay.hpp"
#include "qz/client/p2p/p2p_send.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"
#include "support/ids.hpp"
#include "support/p2p_fakes.hpp"

#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>

namespace qz::client::p2p {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;
using namespace std::chrono_literals;
using protocol::api::P2pRelay;
using test::FakeChannel;
using test::FakePc;
using test::id;
using Offset = std::chrono::milliseconds; // virtual time since the transfer began

const Uuid kPeer = id(0x02);
const Uuid kOffer = id(0x30);
const Uuid kRequest = id(0x10);
constexpr Offset kGathered = kGatherWait; // no gathering report: the fake never sends one

template <class T> struct Stamped {
    T value;
    Offset at;
};

LinkEvent text(const Control& c) {
    const auto s = write_control(c);
    return LinkEvent::text(Bytes(s.begin(), s.end()));
}

P2pConfig with_policy(P2pRelay policy) {
    P2pConfig c;
    c.relay_policy = policy;
    // Never reached in these tests: only the moment of the move there is looked at.
    c.relay = RelayEndpoint{"wss://127.0.0.1:9/p2p/relay", "Bearer none"};
    return c;
}

TEST(TransferLimits, Defaults) {
    const SendLimits send;
    EXPECT_EQ(send.tick, 200ms);
    EXPECT_EQ(send.link_wait, 30s);
    EXPECT_EQ(send.fallback_extra, 4s);
    EXPECT_EQ(send.lost_grace, 1s);
    EXPECT_EQ(send.lost_grace_fallback, 4s);
    EXPECT_EQ(send.stall, 60s);
    EXPECT_EQ(send.unacked_window, 32u << 20);
    const ReceiveLimits receive;
    EXPECT_EQ(receive.tick, 200ms);
    EXPECT_EQ(receive.answer_wait, 20s);
    EXPECT_EQ(receive.header_wait, 30s);
    EXPECT_EQ(receive.lost_grace, 1s);
    EXPECT_EQ(receive.stall, 60s);
    EXPECT_EQ(receive.drain, 3s);
    EXPECT_EQ(P2pConfig{}.direct_timeout, 8s);
    EXPECT_EQ(kGatherWait, 300ms);
    EXPECT_EQ(kReceiverErrorWait, 2s);
    EXPECT_EQ(kRelayConnectLimit, 15s);
}

class VirtualTime : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qz-vt-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        channel = std::make_shared<FakeChannel>(rt.executor());
        pc = std::make_shared<FakePc>(channel);
    }
    void TearDown() override {
        if (engine) {
            engine->shutdown();
            // The tasks use this fixture until they end.
            EXPECT_TRUE(wait([&] { return ended_locked(); }));
        }
        fs::remove_all(dir);
    }

    void start_engine(P2pConfig config) {
        PcFactory make_pc = [this](asio::any_io_executor, rtc::Config,
                                   std::shared_ptr<rtc::Handler> h)
            -> qz::Result<std::shared_ptr<rtc::PeerConnection>, std::string> {
            if (throw_in_pc)
                throw std::runtime_error("stack exploded");
            std::lock_guard lock(mutex);
            handler = std::move(h);
            return std::shared_ptr<rtc::PeerConnection>(pc);
        };
        TransferTasks tasks;
        tasks.send = sending_task(SendOptions{rt.blocking_executor(), make_pc, send_limits});
        tasks.receive = receiving_task(rt.blocking_executor(), make_pc);
        engine.emplace(
            rt.executor(), std::move(config),
            [this](OutgoingSignal s) {
                std::lock_guard lock(mutex);
                signals.push_back({std::move(s.signal), since_start()});
                changed.notify_all();
            },
            [this](TransferEvent e) {
                std::lock_guard lock(mutex);
                events.push_back({std::move(e), since_start()});
                changed.notify_all();
            },
            std::move(tasks), clock);
        t0 = clock->now();
    }

    // Owner side: offers a file of `size` bytes and lets the peer request it; returns once the
    // offer went out.
    void start_send(P2pConfig config, std::size_t size = 100) {
        start_engine(std::move(config));
        file = dir / "보고서.bin";
        std::ofstream(file, std::ios::binary) << std::string(size, 'x');
        engine->share(kOffer, SharedFile{file, "보고서.bin", size, std::nullopt});
        step([&] { engine->handle_signal(kPeer, kRequest, sig::Request{kOffer}); });
        run_until(kGathered);
        ASSERT_TRUE(signalled<sig::Offer>(kGathered));
    }
    // The channel opens and the file goes out up to its "done", which never completes.
    void open_and_send() {
        channel->hold_from = 2;
        step([&] { channel->push(LinkEvent::open()); });
        ASSERT_TRUE(channel->wait_texts(2));
    }

    // Receiving side: reserves the destination as the desktop does and starts the reception.
    void start_receive(P2pConfig config, std::uint64_t size) {
        start_engine(std::move(config));
        auto reserved = files::reserve_path(dir, "보고서.bin");
        ASSERT_TRUE(reserved);
        dest = *reserved;
        P2pFile offer;
        offer.offer_id = kOffer;
        offer.filename = "보고서.bin";
        offer.size = size;
        step([&] { transfer_id = engine->receive(kPeer, offer, dest); });
    }
    // The owner's offer arrives and is answered once gathering has had its time.
    void answer_offer() {
        step([&] { engine->handle_signal(kPeer, transfer_id, sig::Offer{"v=0 offer"}); });
        run_until(kGathered);
        ASSERT_TRUE(signalled<sig::Answer>(kGathered));
    }
    // The owner's data channel arrives, opens and carries the header.
    void header(std::uint64_t size) {
        step([&] { handler->on_data_channel(channel); });
        step([&] { channel->push(LinkEvent::open()); });
        step([&] { channel->push(text(control::Header{"보고서.bin", size, false})); });
        ASSERT_TRUE(wait([&] {
            return std::any_of(events.begin(), events.end(), [](auto& e) {
                return std::holds_alternative<transfer::Route>(e.value);
            });
        }));
    }

    Offset since_start() const { return std::chrono::duration_cast<Offset>(clock->now() - t0); }
    template <class Pred> bool wait(Pred pred, std::chrono::milliseconds limit = 15s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return pred(); });
    }
    bool ended_locked() const {
        return std::any_of(events.begin(), events.end(), [](auto& e) {
            return std::holds_alternative<transfer::Completed>(e.value) ||
                   std::holds_alternative<transfer::Failed>(e.value) ||
                   std::holds_alternative<transfer::Cancelled>(e.value);
        });
    }
    bool ended() {
        std::lock_guard lock(mutex);
        return ended_locked();
    }

    // Does `act` and returns once the transfer has taken it in: it sleeps again or has ended.
    void step(const std::function<void()>& act) {
        const auto before = clock->sleeps();
        act();
        const auto give_up = std::chrono::steady_clock::now() + 15s;
        while (!clock->wait_for_sleeps(before, 5ms) && !ended())
            ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the transfer is stuck";
    }
    // Moves virtual time from one wake-up to the next, up to `until`; stops once it has ended.
    void run_until(Offset until) {
        const auto give_up = std::chrono::steady_clock::now() + 15s;
        while (!ended()) {
            ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the transfer is stuck";
            auto next = clock->next_sleeper_after(clock->now(), 5ms);
            if (!next)
                continue;
            if (*next - t0 > until)
                return;
            clock->advance(*next - clock->now());
        }
    }

    // The terminal event as "completed", "cancelled" or the failure text, and its instant.
    Stamped<std::string> outcome() {
        if (!wait([&] { return ended_locked(); }))
            return {"no end", {}};
        std::lock_guard lock(mutex);
        const auto& last = events.back();
        if (auto* f = std::get_if<transfer::Failed>(&last.value))
            return {f->error, last.at};
        return {std::holds_alternative<transfer::Completed>(last.value) ? "completed" : "cancelled",
                last.at};
    }
    template <class S> bool any_signal_locked() const {
        return std::any_of(signals.begin(), signals.end(),
                           [](auto& s) { return std::holds_alternative<S>(s.value); });
    }
    template <class S> bool any_signal() {
        std::lock_guard lock(mutex);
        return any_signal_locked<S>();
    }
    template <class S> bool signalled(Offset at) {
        std::lock_guard lock(mutex);
        return std::any_of(signals.begin(), signals.end(), [&](auto& s) {
            return std::holds_alternative<S>(s.value) && s.at == at;
        });
    }

    Runtime rt{4, 1};
    SendLimits send_limits;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Clock::time_point t0;
    fs::path dir, file, dest;
    std::shared_ptr<FakeChannel> channel;
    std::shared_ptr<FakePc> pc;
    std::shared_ptr<rtc::Handler> handler;
    bool throw_in_pc = false;
    Uuid transfer_id;
    std::optional<P2pEngine> engine;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Stamped<RtcSignal>> signals;
    std::vector<Stamped<TransferEvent>> events;
};

constexpr Offset kTick = 200ms;

TEST_F(VirtualTime, SenderWaitsForTheChannelThenFails) {
    start_send(with_policy(P2pRelay::off));
    run_until(kGathered + 30s);
    EXPECT_FALSE(ended());
    run_until(1h);
    const auto end = outcome();
    EXPECT_EQ(end.value, "받는 사람과 연결하지 못했습니다 (시간 초과).");
    EXPECT_EQ(end.at, kGathered + 30s + kTick);
}

TEST_F(VirtualTime, SenderWithFallbackMovesToTheRelayAfterTwelveSeconds) {
    start_send(with_policy(P2pRelay::auto_));
    run_until(kGathered + 12s);
    EXPECT_FALSE(ended());
    EXPECT_FALSE(any_signal<sig::Relay>());
    run_until(kGathered + 12s + kTick);
    EXPECT_TRUE(wait([&] { return any_signal_locked<sig::Relay>(); }));
    EXPECT_TRUE(signalled<sig::Relay>(kGathered + 12s + kTick));
    EXPECT_TRUE(wait([&] { return pc->closed; }));
}

TEST_F(VirtualTime, SenderLinkLossAndStall) {
    struct Case {
        const char* name;
        P2pRelay policy;
        bool lose_link;
        Offset fails_at; // after the offer went out
        std::string text;
    } cases[] = {
        {"lost, no fallback", P2pRelay::off, true, 1s + kTick, "전송 중 연결이 끊어졌습니다."},
        {"lost, fallback", P2pRelay::auto_, true, 4s + kTick, "전송 중 연결이 끊어졌습니다."},
        // The counter moved before the first tick after the open, which counts as activity.
        {"stalled", P2pRelay::off, false, kTick + 60s + kTick, "전송이 멈췄습니다 (응답 없음)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        start_send(with_policy(c.policy));
        open_and_send();
        if (c.lose_link)
            step([&] { channel->push(LinkEvent::closed()); });
        run_until(kGathered + c.fails_at - kTick);
        EXPECT_FALSE(ended());
        run_until(1h);
        const auto end = outcome();
        EXPECT_EQ(end.value, c.text);
        EXPECT_EQ(end.at, kGathered + c.fails_at);
        TearDown();
        engine.reset();
        events.clear();
        signals.clear();
    }
}

// The fake channel takes every message at once, as a stack does whose peer reads nothing
// while its buffers last: only the receiver's "progress" holds the sender back.
TEST_F(VirtualTime, SenderPausesWhileTheReceiverStopsReading) {
    constexpr std::size_t kChunk = kDirectChunkSize;
    send_limits.unacked_window = 2 * kChunk;
    start_send(with_policy(P2pRelay::off), 5 * kChunk);
    const auto chunks = [&] {
        std::lock_guard lock(channel->mutex);
        return channel->chunks.size();
    };
    const auto progress = [&](std::uint64_t bytes) {
        step([&] { channel->push(text(control::Progress{bytes})); });
    };
    step([&] { channel->push(LinkEvent::open()); });
    ASSERT_TRUE(wait([&] { return chunks() >= 2; }));
    // No confirmation for most of the stall limit: nothing more leaves, and nothing fails.
    run_until(kGathered + 50s);
    EXPECT_EQ(chunks(), 2u);
    EXPECT_FALSE(ended());
    // Each confirmation makes room for as much as it confirms.
    progress(kChunk);
    EXPECT_TRUE(wait([&] { return chunks() >= 3; }));
    run_until(kGathered + 100s);
    EXPECT_EQ(chunks(), 3u);
    EXPECT_FALSE(ended());
    progress(3 * kChunk);
    ASSERT_TRUE(channel->wait_texts(2)); // the header and "done"
    EXPECT_EQ(chunks(), 5u);
    step([&] { channel->push(text(control::Ok{})); });
    EXPECT_EQ(outcome().value, "completed");
}

TEST_F(VirtualTime, CancelCrossingALostLinkKeepsItsMeaning) {
    for (bool sending : {true, false}) {
        SCOPED_TRACE(sending ? "sender" : "receiver");
        SetUp();
        if (sending) {
            start_send(with_policy(P2pRelay::off));
            open_and_send();
        } else {
            start_receive(with_policy(P2pRelay::off), 10);
            answer_offer();
            header(10);
        }
        step([&] { channel->push(LinkEvent::closed()); });
        run_until(kGathered + 800ms);
        const auto at = since_start();
        step(
            [&] { engine->handle_signal(kPeer, sending ? kRequest : transfer_id, sig::Cancel{}); });
        const auto end = outcome();
        EXPECT_EQ(end.value, sending ? "cancelled" : "보낸 사람이 전송을 취소했습니다.");
        EXPECT_EQ(end.at, at);
        TearDown();
        engine.reset();
        events.clear();
        signals.clear();
    }
}

TEST_F(VirtualTime, ReceiverWaitsForTheAnswer) {
    start_receive(with_policy(P2pRelay::off), 10);
    run_until(20s - 1ms);
    EXPECT_FALSE(ended());
    run_until(1h);
    const auto end = outcome();
    EXPECT_EQ(end.value, receive_texts::kNoAnswer);
    EXPECT_EQ(end.at, 20s); // a deadline of its own, not a tick
    EXPECT_FALSE(fs::exists(files::part_path(dest)));
}

TEST_F(VirtualTime, ReceiverWaitsForTheHeaderThenFailsOrMovesToTheRelay) {
    for (P2pRelay policy : {P2pRelay::off, P2pRelay::auto_}) {
        SCOPED_TRACE(static_cast<int>(policy));
        SetUp();
        const auto config = with_policy(policy);
        start_receive(config, 10);
        answer_offer();
        const Offset limit = policy == P2pRelay::off ? Offset(30s) : Offset(8s);
        run_until(kGathered + limit);
        EXPECT_FALSE(ended());
        if (policy == P2pRelay::off) {
            run_until(1h);
            const auto end = outcome();
            EXPECT_EQ(end.value, relay_explanation(config, 10));
            EXPECT_EQ(end.at, kGathered + limit + kTick);
        } else {
            // Time stops here: the relay's own connect limit is not this test's business.
            run_until(kGathered + limit + kTick);
            EXPECT_TRUE(wait([&] { return any_signal_locked<sig::Relay>(); }));
            EXPECT_TRUE(signalled<sig::Relay>(kGathered + limit + kTick));
        }
        TearDown();
        engine.reset();
        events.clear();
        signals.clear();
    }
}

TEST_F(VirtualTime, ReceiverLinkLossStallAndDrain) {
    struct Case {
        const char* name;
        bool lose_link;
        bool finish;
        Offset ends_at; // after the header
        std::string text;
    } cases[] = {
        {"lost", true, false, 1s + kTick, "전송 중 연결이 끊어졌습니다."},
        {"stalled", false, false, 60s + kTick, "전송이 멈췄습니다 (응답 없음)."},
        {"drained after ok", false, true, 3s, "completed"}, // a deadline of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        start_receive(with_policy(P2pRelay::off), 3);
        answer_offer();
        header(3);
        if (c.lose_link)
            step([&] { channel->push(LinkEvent::closed()); });
        if (c.finish) {
            step([&] { channel->push(LinkEvent::binary(Bytes{'a', 'b', 'c'})); });
            step([&] {
                channel->push(text(control::Done{
                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}));
            });
        }
        run_until(kGathered + c.ends_at - 1ms);
        EXPECT_FALSE(ended());
        run_until(1h);
        const auto end = outcome();
        EXPECT_EQ(end.value, c.text);
        EXPECT_EQ(end.at, kGathered + c.ends_at);
        EXPECT_FALSE(fs::exists(files::part_path(dest)));
        EXPECT_EQ(fs::exists(dest), c.finish);
        TearDown();
        engine.reset();
        events.clear();
        signals.clear();
    }
}

TEST_F(VirtualTime, ReceptionEndedByAnExceptionLeavesNoPartialFile) {
    throw_in_pc = true;
    start_receive(with_policy(P2pRelay::off), 10);
    ASSERT_TRUE(fs::exists(files::part_path(dest)));
    step([&] { engine->handle_signal(kPeer, transfer_id, sig::Offer{"v=0 offer"}); });
    EXPECT_EQ(outcome().value, "internal: stack exploded");
    EXPECT_FALSE(fs::exists(files::part_path(dest)));
}

TEST(WriteFile, FileThatGrowsOrShrinksFails) {
    Runtime rt{2, 1};
    const auto dir = fs::temp_directory_path() / ("qz-changed-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (std::size_t on_disk : {101u, 99u}) {
        SCOPED_TRACE(on_disk);
        const auto path = dir / "보고서.bin";
        std::ofstream(path, std::ios::binary) << std::string(on_disk, 'x');
        auto channel = std::make_shared<FakeChannel>(rt.executor());
        auto sent = std::make_shared<std::atomic<std::uint64_t>>(0);
        const auto result = test::await(
            rt, write_file(path, "보고서.bin", 100, Link::data_channel(channel), 16, sent));
        EXPECT_EQ(result, (WriteResult{WriteResult::Kind::local_failure,
                                       "공유 이후 파일이 변경되었습니다."}));
        EXPECT_LE(sent->load(), 100u);
    }
    fs::remove_all(dir);
}

TEST(ReceptionThatNeverStarts, DeletesItsPartialFile) {
    for (bool shut_down : {true, false}) {
        SCOPED_TRACE(shut_down ? "engine shut down" : "no receiving task");
        Runtime rt{2, 1};
        const auto dir = fs::temp_directory_path() / ("qz-nostart-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::vector<TransferEvent> events;
        TransferTasks tasks;
        if (shut_down)
            tasks.receive = receiving_task(rt.blocking_executor());
        P2pEngine engine(
            rt.executor(), P2pConfig{}, [](OutgoingSignal) {},
            [&](TransferEvent e) { events.push_back(std::move(e)); }, tasks);
        if (shut_down)
            engine.shutdown();
        auto dest = files::reserve_path(dir, "보고서.bin");
        ASSERT_TRUE(dest);
        ASSERT_TRUE(fs::exists(files::part_path(*dest)));
        P2pFile offer;
        offer.offer_id = kOffer;
        offer.filename = "보고서.bin";
        offer.size = 1;
        const auto id = engine.receive(kPeer, offer, *dest);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<transfer::Started>(events[0]));
        if (shut_down)
            EXPECT_EQ(events[1], TransferEvent(transfer::Cancelled{id}));
        else
            EXPECT_EQ(events[1],
                      TransferEvent(transfer::Failed{id, std::string(kNoReceivingTask)}));
        EXPECT_FALSE(fs::exists(files::part_path(*dest)));
        fs::remove_all(dir);
    }
}

} // namespace
} // namespace qz::client::p2p
