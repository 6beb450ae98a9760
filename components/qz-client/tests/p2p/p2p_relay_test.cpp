// The relay link against the dev server's relay: two links of one transfer agree their keys and
// talk both ways; refusals give the texts the user sees.
#include "qz/client/p2p/p2p_relay.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"
#include "support/devserver.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <future>

namespace qz::client::p2p {
namespace {

namespace asio = boost::asio;
using test::await;

const auto kTransfer = *qz::protocol::parse_uuid("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");

TEST(RelayAddress, EndpointSlashIdAndSide) {
    RelayEndpoint endpoint{"wss://localhost:8443/api/v1/p2p/relay", "Bearer t"};
    EXPECT_EQ(
        relay_address(endpoint, kTransfer, "sender"),
        "wss://localhost:8443/api/v1/p2p/relay/0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9?side=sender");
    EXPECT_EQ(
        relay_address(endpoint, kTransfer, "receiver"),
        "wss://localhost:8443/api/v1/p2p/relay/0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9?side=receiver");
}

class RelayConnect : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::DevServer::available())
            GTEST_SKIP() << "node is not installed";
        server = test::DevServer::start();
        auto api = ApiClient::create(runtime.executor(), server->base_url(),
                                     server->sign_in("admin", "kelvo-admin"));
        ASSERT_TRUE(api) << api.error().display();
        endpoint = *api->relay_endpoint();
    }

    // The failure text of one connection attempt, or "" when it connected.
    std::string refusal(RelayEndpoint e, std::string side = "sender") {
        return await(runtime, [&]() -> asio::awaitable<std::string> {
            auto r = co_await connect_relay(e, qz::protocol::uuid_v4(), side);
            co_return r ? std::string() : r.error();
        }());
    }

    Runtime runtime{4, 1};
    std::unique_ptr<test::DevServer> server;
    RelayEndpoint endpoint;
};

std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

TEST_F(RelayConnect, TwoSidesAgreeKeysAndTalkBothWays) {
    EXPECT_TRUE(endpoint.url.ends_with("/api/v1/p2p/relay")) << endpoint.url;
    Bytes file(65536 + 3);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 31 + 7);

    await(runtime, [&]() -> asio::awaitable<void> {
        auto sender = co_await connect_relay(endpoint, kTransfer, "sender");
        auto receiver = co_await connect_relay(endpoint, kTransfer, "receiver");
        if (!sender || !receiver) {
            ADD_FAILURE() << (sender ? receiver.error() : sender.error());
            co_return;
        }
        auto s_open = co_await sender->events.recv();
        auto r_open = co_await receiver->events.recv();
        EXPECT_EQ(s_open, LinkEvent::open());
        EXPECT_EQ(r_open, LinkEvent::open());

        // Sender to receiver: a control message, then file data in two frames.
        const Control header = control::Header{"보고서.pdf", file.size(), true};
        EXPECT_TRUE(co_await sender->link.send_control(header));
        EXPECT_TRUE(co_await sender->link.send_bytes(std::span(file).first(65536)));
        EXPECT_TRUE(co_await sender->link.send_bytes(std::span(file).subspan(65536)));
        auto text = co_await receiver->events.recv();
        if (!text || text->kind != LinkEvent::Kind::text) {
            ADD_FAILURE() << "no text event";
            co_return;
        }
        auto read = read_control(as_text(text->data));
        EXPECT_TRUE(read && *read == header);
        Bytes got;
        for (int i = 0; i < 2; ++i) {
            auto chunk = co_await receiver->events.recv();
            EXPECT_TRUE(chunk && chunk->kind == LinkEvent::Kind::binary);
            if (chunk)
                got.insert(got.end(), chunk->data.begin(), chunk->data.end());
        }
        EXPECT_EQ(got, file);

        // And back: the receiver's own direction key.
        const Bytes back{1, 2, 3};
        EXPECT_TRUE(co_await receiver->link.send_control(control::Progress{42}));
        EXPECT_TRUE(co_await receiver->link.send_bytes(back));
        auto progress = co_await sender->events.recv();
        EXPECT_TRUE(progress && progress->kind == LinkEvent::Kind::text &&
                    as_text(progress->data) == R"({"type":"progress","bytes":42})");
        auto bytes = co_await sender->events.recv();
        EXPECT_EQ(bytes, LinkEvent::binary(back));

        // The sender lets go of its link: its writer closes the socket, the relay closes the
        // receiver's, and the receiver's reader ends with a closed event.
        { auto gone = std::move(*sender); }
        auto closed = co_await receiver->events.recv();
        EXPECT_EQ(closed, LinkEvent::closed());
        EXPECT_EQ(co_await receiver->events.recv(), std::nullopt);
        // The writer has gone with the socket.
        auto late = co_await receiver->link.send_control(control::Ok{});
        for (int i = 0; i < 20 && late; ++i)
            late = co_await receiver->link.send_control(control::Ok{});
        EXPECT_FALSE(late);
        if (!late) {
            EXPECT_EQ(late.error(), "서버 중계 연결이 끊어졌습니다.");
        }
    }());
}

TEST_F(RelayConnect, RefusalsGiveTheirTexts) {
    auto bad = endpoint;
    bad.authorization = "Bearer x\r\nx-other: 1";
    EXPECT_EQ(refusal(bad), "로그인 정보가 잘못되었습니다.");
    bad.authorization = "Bearer \x7f";
    EXPECT_EQ(refusal(bad), "로그인 정보가 잘못되었습니다.");

    bad.authorization = "Bearer unknown";
    EXPECT_EQ(refusal(bad), "서버 중계에 연결하지 못했습니다 (HTTP 401).");
    bad.authorization = "";
    EXPECT_EQ(refusal(bad), "서버 중계에 연결하지 못했습니다 (HTTP 401).");

    bad = endpoint;
    bad.url = "https://localhost:1/api/v1/p2p/relay";
    EXPECT_EQ(refusal(bad), "암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요.");
    bad.url = "wss://localhost:99999/api/v1/p2p/relay";
    EXPECT_TRUE(refusal(bad).starts_with("서버 중계 주소가 잘못되었습니다: ")) << refusal(bad);

    // A side that is already connected: the relay answers 404.
    await(runtime, [&]() -> asio::awaitable<void> {
        auto first = co_await connect_relay(endpoint, kTransfer, "receiver");
        EXPECT_TRUE(first);
        auto second = co_await connect_relay(endpoint, kTransfer, "receiver");
        EXPECT_FALSE(second);
        if (!second) {
            EXPECT_EQ(second.error(), "전송 세션이 만료되었습니다. 다시 받아 보세요.");
        }
    }());
}

TEST_F(RelayConnect, ARelayThatHoldsTimesOutAtItsLimitInVirtualTime) {
    server->control_post("/relay/upgrades", R"({"mode":"hold"})");
    auto clock = std::make_shared<ManualClock>();
    const auto start = clock->now();
    // A future wants a default-constructible result.
    auto attempt = [](RelayEndpoint e, std::shared_ptr<Clock> c)
        -> asio::awaitable<std::optional<qz::Result<RelayLink, std::string>>> {
        co_return co_await connect_relay(std::move(e), qz::protocol::uuid_v4(), "sender", std::move(c));
    };
    auto done = asio::co_spawn(runtime.executor(), attempt(endpoint, clock), asio::use_future);
    // The connection is held open; only the limit ends the wait, on its first instant.
    ASSERT_TRUE(clock->wait_for_sleeper(start + kRelayConnectLimit, std::chrono::seconds(10)));
    clock->advance(kRelayConnectLimit - std::chrono::milliseconds(1));
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the held connection was not given up";
    auto got = *done.get();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "서버 중계에 연결하지 못했습니다 (시간 초과).");
    // Given up, the attempt no longer waits on the clock.
    EXPECT_TRUE(clock->sleeping().empty());
    server->control_post("/relay/upgrades", R"({"mode":"accept"})");
}

} // namespace
} // namespace qz::client::p2p
