// Two engines with the real sending and receiving tasks, their signals passed straight from one
// to the other as the gateway would: a shared file arrives whole under its name, directly over
// a loopback WebRTC data channel and through the dev server's relay.
#include "qz/client/api.hpp"
#include "qz/client/files.hpp"
#include "qz/client/p2p/p2p.hpp"
#include "qz/client/p2p/p2p_receive.hpp"
#include "qz/client/p2p/p2p_send.hpp"
#include "qz/client/runtime.hpp"
#include "support/devserver.hpp"
#include "support/ids.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qz::client::p2p {
namespace {

namespace fs = std::filesystem;
namespace transfer = protocol::transfer;
using test::id;
using namespace std::chrono_literals;

const Uuid kOwner = id(0x01);
const Uuid kReceiver = id(0x02);
const Uuid kOffer = id(0x03);

// The terminal events, as they come.
struct Ends {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TransferEvent> events;

    void add(TransferEvent e) {
        const bool terminal = std::holds_alternative<transfer::Completed>(e) ||
                              std::holds_alternative<transfer::Failed>(e) ||
                              std::holds_alternative<transfer::Cancelled>(e);
        if (!terminal)
            return;
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
        changed.notify_all();
    }
    std::vector<TransferEvent> wait_for(std::size_t n) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 40s, [&] { return events.size() >= n; });
        return events;
    }
};

class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qz-transfer-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        content.resize(300000);
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>((i * 31) ^ (i >> 8));
        std::ofstream(dir / "원본.bin", std::ios::binary) << content;
    }
    void TearDown() override {
        if (receiver)
            receiver->shutdown();
        if (owner)
            owner->shutdown();
        fs::remove_all(dir);
    }

    // Both engines with the same settings; each one's signals reach the other.
    void start(const P2pConfig& config) {
        auto tasks = [&] {
            TransferTasks t;
            SendOptions send;
            send.blocking = rt.blocking_executor();
            t.send = sending_task(std::move(send));
            t.receive = receiving_task(rt.blocking_executor());
            return t;
        };
        owner.emplace(
            rt.executor(), config,
            [this](OutgoingSignal s) { receiver->handle_signal(kOwner, s.transfer_id, s.signal); },
            [this](TransferEvent e) { owner_ends.add(std::move(e)); }, tasks());
        receiver.emplace(
            rt.executor(), config,
            [this](OutgoingSignal s) { owner->handle_signal(kReceiver, s.transfer_id, s.signal); },
            [this](TransferEvent e) { receiver_ends.add(std::move(e)); }, tasks());
        owner->share(kOffer, SharedFile{dir / "원본.bin", "원본.bin", content.size(), {}});
    }

    // Fetches the offer into the folder's "받은.bin" and waits for both ends.
    void fetch_and_expect_completed() {
        const fs::path dest = dir / "받은.bin";
        std::ofstream(files::part_path(dest)).close(); // reserved, as the desktop layer does
        P2pFile offer;
        offer.offer_id = kOffer;
        offer.filename = "원본.bin";
        offer.content_type = "application/octet-stream";
        offer.size = content.size();
        const Uuid id = receiver->receive(kOwner, offer, dest);

        const auto got = receiver_ends.wait_for(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], TransferEvent(transfer::Completed{id}))
            << protocol::json::to_json(got[0]);
        const auto sent = owner_ends.wait_for(1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], TransferEvent(transfer::Completed{id}))
            << protocol::json::to_json(sent[0]);

        std::ifstream in(dest, std::ios::binary);
        const std::string arrived((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(arrived.size(), content.size());
        EXPECT_TRUE(arrived == content);
        EXPECT_FALSE(fs::exists(files::part_path(dest)));
    }

    Runtime rt{4};
    fs::path dir;
    std::string content;
    Ends owner_ends;
    Ends receiver_ends;
    std::optional<P2pEngine> owner;
    std::optional<P2pEngine> receiver;
};

TEST_F(Transfer, DirectOverLoopback) {
    P2pConfig config;
    config.udp_addrs = {"127.0.0.1:0"};
    config.tcp_addrs = {"127.0.0.1:0"};
    config.relay_policy = P2pRelay::off;
    start(config);
    fetch_and_expect_completed();
}

TEST_F(Transfer, ThroughTheServerRelay) {
    if (!test::DevServer::available())
        GTEST_SKIP() << "node is not installed";
    auto server = test::DevServer::start();
    auto api = ApiClient::create(rt.executor(), server->base_url(),
                                 server->sign_in("admin", "kelvo-admin"));
    ASSERT_TRUE(api) << api.error().display();
    P2pConfig config;
    config.relay = api->relay_endpoint();
    config.relay_policy = P2pRelay::always;
    start(config);
    fetch_and_expect_completed();
    receiver->shutdown();
    owner->shutdown();
}

} // namespace
} // namespace qz::client::p2p
