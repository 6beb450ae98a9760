// Receiving a file: the file steps (checks, digest, rename that never replaces) on a temporary
// folder, the task's answers to the owner's refusal and the user's cancel, and whole receptions
// over the dev server's relay with the test playing the sender.
#include "qz/client/files.hpp"
#include "qz/client/p2p/p2p_receive.hpp"
#include "qz/client/p2p/p2p_received_file.hpp"
#include "qz/client/p2p/p2p_relay.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"
#include "support/devserver.hpp"
#include "support/ids.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>

namespace qz::client::p2p {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;
using test::await;

template <class T> using StackResult = qz::Result<T, std::string>;

using test::id;
const Uuid kOwner = id(0x02);
const Uuid kOffer = id(0x03);

Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
std::string sha_of(std::string_view s) {
    p2p_crypto::Sha256 d;
    d.update(bytes_of(s));
    return hex(d.finish());
}
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
void write_file(const fs::path& p, std::string_view content) {
    std::ofstream(p, std::ios::binary) << content;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qz-recv-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Thread-safe record of what the engine hands its callbacks, with waits.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<OutgoingSignal> signals;
    std::vector<TransferEvent> events;

    void signal(OutgoingSignal s) {
        std::lock_guard lock(mutex);
        signals.push_back(std::move(s));
        changed.notify_all();
    }
    void event(TransferEvent e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
        changed.notify_all();
    }
    template <class Pred>
    bool wait(Pred pred, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return pred(); });
    }
    // The transfer's terminal event, once there is one.
    std::optional<TransferEvent> terminal() {
        std::optional<TransferEvent> out;
        wait([&] {
            for (auto& e : events)
                if (std::holds_alternative<transfer::Completed>(e) ||
                    std::holds_alternative<transfer::Failed>(e) ||
                    std::holds_alternative<transfer::Cancelled>(e)) {
                    out = e;
                    return true;
                }
            return false;
        });
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex);
        events.clear();
        signals.clear();
    }
    template <class S> bool has_signal() {
        std::lock_guard lock(mutex);
        return has_signal_locked<S>();
    }
    // With `mutex` held, as inside `wait`.
    template <class S> bool has_signal_locked() {
        return std::any_of(signals.begin(), signals.end(),
                           [](auto& s) { return std::holds_alternative<S>(s.signal); });
    }
};

// A link's channel that records control texts.
struct FakeLinkChannel : DataChannel {
    std::mutex mutex;
    std::vector<std::string> texts;
    asio::awaitable<StackResult<void>> send_text(std::string text) override {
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

// ---------------------------------------------------------------------------------------------
// The file steps.

struct FileCase {
    std::string name;
    std::uint64_t offer_size;
    std::optional<std::uint64_t> header_size; // none: no header step
    std::vector<std::string> chunks;
    std::optional<std::string> sha256;   // none: the digest of the chunks
    std::optional<std::string> existing; // a file already at the destination
    std::string failure;                 // "" when the file is stored
    bool sent_to_sender = true;
};

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(ReceivedFileSteps, ChecksDigestAndRename) {
    const std::string abcde = sha_of("abcde");
    const std::vector<FileCase> cases = {
        {"stored", 5, 5, {"ab", "cde"}, std::nullopt, std::nullopt, ""},
        {"empty offer", 0, 0, {}, std::nullopt, std::nullopt, ""},
        {"header size differs",
         5,
         6,
         {},
         std::nullopt,
         std::nullopt,
         "파일 크기가 공유 정보와 다릅니다 (파일이 변경되었을 수 있습니다)."},
        {"data before header",
         5,
         std::nullopt,
         {"ab"},
         std::nullopt,
         std::nullopt,
         "헤더 없이 데이터가 도착했습니다"},
        {"more than offered",
         3,
         3,
         {"ab", "cd"},
         std::nullopt,
         std::nullopt,
         "공유된 크기보다 많은 데이터가 도착했습니다"},
        {"short with its own digest",
         5,
         5,
         {"abc"},
         std::nullopt,
         std::nullopt,
         "무결성 검증에 실패했습니다 (SHA-256 불일치)."},
        {"digest mismatch",
         5,
         5,
         {"abcdf"},
         abcde,
         std::nullopt,
         "무결성 검증에 실패했습니다 (SHA-256 불일치)."},
        {"upper-case digest",
         5,
         5,
         {"abcde"},
         upper(abcde),
         std::nullopt,
         "무결성 검증에 실패했습니다 (SHA-256 불일치)."},
        {"destination taken",
         5,
         5,
         {"abcde"},
         std::nullopt,
         std::string("theirs"),
         "파일 저장 실패: File exists"},
    };

    Runtime rt{2, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path dest = dir.path() / "a.bin";
        const fs::path part = files::part_path(dest);
        write_file(part, "old"); // truncated by the header step
        if (c.existing)
            write_file(dest, *c.existing);

        Recorder rec;
        P2pEngine engine(
            rt.executor(), P2pConfig{}, [&](OutgoingSignal s) { rec.signal(std::move(s)); },
            [&](TransferEvent e) { rec.event(std::move(e)); });
        auto [tx, rx] = make_session_queue(rt.executor());
        Session session(engine.inner(), id(0x10), kOwner, std::move(rx));
        session.set_total(c.offer_size);
        auto channel = std::make_shared<FakeLinkChannel>();
        const std::optional<Link> link = Link::data_channel(channel);

        std::string joined;
        for (auto& ch : c.chunks)
            joined += ch;
        const std::string sha = c.sha256.value_or(sha_of(joined));

        bool drained = false;
        auto outcome = await(rt, [&]() -> asio::awaitable<Outcome> {
            ReceivedFile file(rt.blocking_executor(), c.offer_size, dest, part);
            if (c.header_size) {
                if (auto f = co_await file.check_header(session, link, *c.header_size))
                    co_return *f;
                if (auto f = co_await file.open(session, link))
                    co_return *f;
            }
            for (auto& ch : c.chunks)
                if (auto f = co_await file.data(session, link, bytes_of(ch)))
                    co_return *f;
            std::function<asio::awaitable<void>()> drain = [&]() -> asio::awaitable<void> {
                drained = true;
                co_return;
            };
            co_return co_await file.done(session, link, false, sha, drain);
        }());

        auto sent = channel->sent();
        if (c.failure.empty()) {
            EXPECT_EQ(outcome, Outcome::done());
            EXPECT_EQ(read_all(dest), joined);
            EXPECT_FALSE(fs::exists(part));
            EXPECT_EQ(sent, std::vector<std::string>{R"({"type":"ok"})"});
            EXPECT_TRUE(drained);
            // The full count only once stored; none at all for an empty file.
            std::vector<TransferEvent> expected;
            if (c.offer_size > 1)
                expected.push_back(transfer::Progress{id(0x10), c.offer_size - 1, c.offer_size});
            if (c.offer_size > 0)
                expected.push_back(transfer::Progress{id(0x10), c.offer_size, c.offer_size});
            EXPECT_EQ(rec.events, expected);
            continue;
        }
        EXPECT_EQ(outcome, Outcome::failed(c.failure));
        EXPECT_EQ(sent, std::vector<std::string>{write_control(control::Error{c.failure})});
        EXPECT_FALSE(drained);
        // Nothing reaches the destination but the rename; the partial file stays for the task.
        EXPECT_EQ(fs::exists(dest), c.existing.has_value());
        if (c.existing) {
            EXPECT_EQ(read_all(dest), *c.existing);
        }
        EXPECT_TRUE(fs::exists(part));
        if (!c.header_size || *c.header_size != c.offer_size) {
            EXPECT_EQ(read_all(part), "old"); // the partial file was not touched
        }
        if (c.name == "more than offered") {
            EXPECT_EQ(read_all(part), "ab"); // the chunk past the size was not written
        }
    }
}

TEST(ReceivedFileSteps, UncreatableFileAndFailingFinisher) {
    Runtime rt{2, 1};
    TempDir dir;
    Recorder rec;
    P2pEngine engine(
        rt.executor(), P2pConfig{}, [&](OutgoingSignal s) { rec.signal(std::move(s)); },
        [&](TransferEvent e) { rec.event(std::move(e)); });
    auto [tx, rx] = make_session_queue(rt.executor());
    Session session(engine.inner(), id(0x10), kOwner, std::move(rx));
    session.set_total(2);
    const std::optional<Link> no_link;

    // A partial file in a folder that does not exist.
    const fs::path missing = dir.path() / "gone" / "a.bin";
    auto created = await(rt, [&]() -> asio::awaitable<std::optional<Outcome>> {
        ReceivedFile file(rt.blocking_executor(), 2, missing, files::part_path(missing));
        co_return co_await file.open(session, no_link);
    }());
    EXPECT_EQ(created, Outcome::failed("파일을 만들 수 없습니다: No such file or directory"));

    // The finishing step's failure is the transfer's, and the file keeps its final name.
    const fs::path dest = dir.path() / "b.bin";
    session.set_finisher([]() -> asio::awaitable<Result<void, std::string>> {
        co_return qz::unexpected(std::string("기록 실패"));
    });
    auto outcome = await(rt, [&]() -> asio::awaitable<Outcome> {
        ReceivedFile file(rt.blocking_executor(), 2, dest, files::part_path(dest));
        (void)co_await file.open(session, no_link);
        (void)co_await file.data(session, no_link, bytes_of("hi"));
        const std::function<asio::awaitable<void>()> no_drain;
        co_return co_await file.done(session, no_link, false, sha_of("hi"), no_drain);
    }());
    EXPECT_EQ(outcome, Outcome::failed("기록 실패"));
    EXPECT_EQ(read_all(dest), "hi");
    EXPECT_FALSE(session.take_finisher());

    // "done" without an open file.
    auto none = await(rt, [&]() -> asio::awaitable<Outcome> {
        ReceivedFile file(rt.blocking_executor(), 0, dest, files::part_path(dest));
        const std::function<asio::awaitable<void>()> no_drain;
        co_return co_await file.done(session, no_link, false, sha_of(""), no_drain);
    }());
    EXPECT_EQ(none, Outcome::failed("internal: no file"));
}

TEST(RenameNoReplace, MovesOnlyToAFreeName) {
    TempDir dir;
    const auto a = dir.path() / "a", b = dir.path() / "b";
    write_file(a, "1");
    write_file(b, "2");
    EXPECT_EQ(files::rename_no_replace(a, b), std::errc::file_exists);
    EXPECT_EQ(read_all(b), "2");
    EXPECT_FALSE(files::rename_no_replace(a, dir.path() / "c"));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(read_all(dir.path() / "c"), "1");
}

TEST(RelayDecision, UseAndExplanation) {
    P2pConfig c;
    EXPECT_EQ(relay_use(c, 10), RelayUse::none); // no relay address
    c.relay = RelayEndpoint{"wss://h/api/v1/p2p/relay", "Bearer t"};
    EXPECT_EQ(relay_use(c, 10), RelayUse::fallback);
    c.relay_policy = P2pRelay::always;
    EXPECT_EQ(relay_use(c, 10), RelayUse::follow);
    c.relay_max_bytes = 3u << 20;
    EXPECT_EQ(relay_use(c, (3u << 20) + 1), RelayUse::none);
    EXPECT_EQ(relay_use(c, 3u << 20), RelayUse::follow);
    EXPECT_EQ(relay_explanation(c, (3u << 20) + 1),
              "상대와 직접 연결하지 못했습니다. 이 파일은 서버 경유 전송 한도(3 MB)보다 커서 "
              "서버를 거쳐 보낼 수 없습니다.");
    c.relay_policy = P2pRelay::off;
    EXPECT_EQ(relay_use(c, 1), RelayUse::none);
    EXPECT_EQ(relay_explanation(c, (3u << 20) + 1),
              "상대와 직접 연결하지 못했습니다. 컴퓨터 사이 연결이 막힌 네트워크에서는 "
              "관리자가 서버 경유 전송을 켜야 합니다.");
}

// ---------------------------------------------------------------------------------------------
// The task.

class ReceiveTask : public ::testing::Test {
protected:
    void start_engine(P2pConfig config) {
        TransferTasks tasks;
        tasks.receive = receiving_task(rt.blocking_executor());
        engine.emplace(
            rt.executor(), std::move(config),
            [this](OutgoingSignal s) { rec.signal(std::move(s)); },
            [this](TransferEvent e) { rec.event(std::move(e)); }, std::move(tasks));
    }
    // Reserves the destination as the desktop does and starts the reception.
    Uuid receive(std::uint64_t size) {
        auto reserved = files::reserve_path(dir.path(), "보고서.bin");
        EXPECT_TRUE(reserved);
        dest = *reserved;
        P2pFile offer;
        offer.offer_id = kOffer;
        offer.filename = "보고서.bin";
        offer.size = size;
        const Uuid transfer = engine->receive(kOwner, offer, dest);
        EXPECT_TRUE(rec.wait([&] { return rec.has_signal_locked<sig::Request>(); }));
        return transfer;
    }

    Runtime rt{4, 1};
    TempDir dir;
    Recorder rec;
    std::optional<P2pEngine> engine;
    fs::path dest;
};

TEST_F(ReceiveTask, RefusalAndCancelWhileWaitingForTheOffer) {
    start_engine(P2pConfig{});
    const Uuid refused = receive(10);
    {
        std::lock_guard lock(rec.mutex);
        EXPECT_EQ(rec.signals.at(0), (OutgoingSignal{kOwner, refused, sig::Request{kOffer}}));
    }
    engine->handle_signal(kOwner, refused, sig::Reject{protocol::gateway::RejectReason::busy});
    auto end = rec.terminal();
    EXPECT_EQ(end,
              TransferEvent(transfer::Failed{
                  refused, "보낸 사람이 다른 전송을 처리 중입니다. 잠시 후 다시 시도하세요."}));
    EXPECT_FALSE(rec.has_signal<sig::Cancel>()); // nothing back for a refusal
    EXPECT_FALSE(fs::exists(files::part_path(dest)));

    rec.clear();
    const Uuid cancelled = receive(10);
    EXPECT_TRUE(fs::exists(files::part_path(dest)));
    EXPECT_TRUE(engine->cancel(cancelled));
    EXPECT_EQ(rec.terminal(), TransferEvent(transfer::Cancelled{cancelled}));
    EXPECT_TRUE(rec.wait([&] { return rec.has_signal_locked<sig::Cancel>(); }));
    EXPECT_FALSE(fs::exists(files::part_path(dest)));
    EXPECT_FALSE(fs::exists(dest));
}

// Over the dev server's relay: the owner answers the request with "relay" and the test plays
// the sender's side of the relay by hand.
class RelayReception : public ReceiveTask {
protected:
    void SetUp() override {
        if (!test::DevServer::available())
            GTEST_SKIP() << "node is not installed";
        server = test::DevServer::start();
        auto api = ApiClient::create(rt.executor(), server->base_url(),
                                     server->sign_in("admin", "kelvo-admin"));
        ASSERT_TRUE(api) << api.error().display();
        P2pConfig config;
        config.relay = api->relay_endpoint();
        start_engine(std::move(config));
    }

    // Connects as the sender once the receiver has been told to use the relay.
    asio::awaitable<std::optional<RelayLink>> sender_side(Uuid transfer) {
        auto relay = co_await connect_relay(*engine->inner()->config().relay, transfer, "sender");
        if (!relay) {
            ADD_FAILURE() << relay.error();
            co_return std::nullopt;
        }
        auto open = co_await relay->events.recv();
        EXPECT_EQ(open, LinkEvent::open());
        co_return std::move(*relay);
    }

    // The next control message from the receiver, skipping its progress reports.
    static asio::awaitable<std::optional<Control>> next_control(LinkRx& events) {
        for (;;) {
            auto ev = co_await events.recv();
            if (!ev || ev->kind != LinkEvent::Kind::text)
                co_return std::nullopt;
            auto msg = read_control(
                std::string_view(reinterpret_cast<const char*>(ev->data.data()), ev->data.size()));
            if (!msg)
                co_return std::nullopt;
            if (!std::holds_alternative<control::Progress>(*msg))
                co_return std::optional<Control>(std::move(*msg));
        }
    }

    std::unique_ptr<test::DevServer> server;
};

TEST_F(RelayReception, FileLandsUnderItsName) {
    std::string content(150000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + 1);
    const Uuid transfer = receive(content.size());
    engine->handle_signal(kOwner, transfer, sig::Relay{});

    auto reply = await(rt, [&]() -> asio::awaitable<std::optional<Control>> {
        auto relay = co_await sender_side(transfer);
        if (!relay)
            co_return std::nullopt;
        const Control header = control::Header{"보고서.bin", content.size(), true};
        EXPECT_TRUE(co_await relay->link.send_control(header));
        const Bytes all = bytes_of(content);
        for (std::size_t at = 0; at < all.size(); at += 65536) {
            auto n = std::min<std::size_t>(65536, all.size() - at);
            EXPECT_TRUE(co_await relay->link.send_bytes(std::span(all).subspan(at, n)));
        }
        const Control done = control::Done{sha_of(content)};
        EXPECT_TRUE(co_await relay->link.send_control(done));
        co_return co_await next_control(relay->events);
    }());
    EXPECT_EQ(reply, Control(control::Ok{}));
    EXPECT_EQ(rec.terminal(), TransferEvent(transfer::Completed{transfer}));
    EXPECT_EQ(read_all(dest), content);
    EXPECT_FALSE(fs::exists(files::part_path(dest)));
    std::lock_guard lock(rec.mutex);
    EXPECT_TRUE(
        std::count(rec.events.begin(), rec.events.end(),
                   TransferEvent(transfer::Route{transfer, transfer::TransferRoute::relay})) == 1);
    // The full count comes last, right before the completion.
    ASSERT_GE(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[rec.events.size() - 2],
              TransferEvent(transfer::Progress{transfer, content.size(), content.size()}));
}

TEST_F(RelayReception, SenderErrorAndUserCancel) {
    const Uuid failing = receive(10);
    engine->handle_signal(kOwner, failing, sig::Relay{});
    await(rt, [&]() -> asio::awaitable<void> {
        auto relay = co_await sender_side(failing);
        if (!relay)
            co_return;
        const Control error = control::Error{"디스크 오류"};
        EXPECT_TRUE(co_await relay->link.send_control(error));
        (void)co_await relay->events.recv(); // the receiver lets go of the link
    }());
    EXPECT_EQ(rec.terminal(),
              TransferEvent(transfer::Failed{failing, "보낸 쪽 오류: 디스크 오류"}));
    EXPECT_FALSE(fs::exists(files::part_path(dest)));

    rec.clear();
    const Uuid cancelled = receive(10);
    engine->handle_signal(kOwner, cancelled, sig::Relay{});
    await(rt, [&]() -> asio::awaitable<void> {
        auto relay = co_await sender_side(cancelled);
        if (!relay)
            co_return;
        const Control header = control::Header{"보고서.bin", 10, true};
        EXPECT_TRUE(co_await relay->link.send_control(header));
        EXPECT_TRUE(co_await relay->link.send_bytes(bytes_of("01234")));
        // Cancel once the data has been written.
        for (int i = 0; i < 100; ++i) {
            bool seen = false;
            {
                std::lock_guard lock(rec.mutex);
                seen = std::any_of(rec.events.begin(), rec.events.end(), [](auto& e) {
                    return std::holds_alternative<transfer::Progress>(e);
                });
            }
            if (seen)
                break;
            asio::steady_timer t(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
            co_await t.async_wait(asio::use_awaitable);
        }
        EXPECT_TRUE(engine->cancel(cancelled));
        auto ev = co_await relay->events.recv();
        while (ev && ev->kind == LinkEvent::Kind::text)
            ev = co_await relay->events.recv();
    }());
    EXPECT_EQ(rec.terminal(), TransferEvent(transfer::Cancelled{cancelled}));
    EXPECT_TRUE(rec.has_signal<sig::Cancel>());
    EXPECT_FALSE(fs::exists(files::part_path(dest)));
    EXPECT_FALSE(fs::exists(dest));
}

} // namespace
} // namespace qz::client::p2p
