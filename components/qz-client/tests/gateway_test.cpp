// The gateway task against the dev server (virtual time through a manual clock), and its
// payload decoders on their own.
#include "qz/client/gateway.hpp"
#include "qz/client/api.hpp"
#include "qz/client/runtime.hpp"
#include "qz/protocol/json/record.hpp"
#include "support/devserver.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace qz::client::gateway {
namespace {

namespace json = qz::protocol::json;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Must equal the id the dev server gives the account signed in as "admin": the ready test compares
// roster ids with it to find the one member that should be online.
const std::string admin_id = "5f0e3c2a-8b41-4d7e-9a10-000000000001";
// Author of the injected messages and subject of the injected presence pair, so those events
// concern someone other than the signed-in user.
const std::string jiwoo_id = "5f0e3c2a-8b41-4d7e-9a10-000000000002";

// ---------------------------------------------------------------------------------------------
// Payload helpers

Bytes gzip(std::string_view text, std::size_t zeros = 0) {
    // Zeroed fields leave zlib on its default allocator, and deflateInit2 reads them, so this has
    // to come first.
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    Bytes out;
    unsigned char buf[1 << 16];
    auto pump = [&](const unsigned char* data, std::size_t n, int flush) {
        // zlib's input pointer is not const, but deflate only reads through it, so the cast never
        // leads to a write.
        zs.next_in = const_cast<unsigned char*>(data);
        zs.avail_in = static_cast<uInt>(n);
        // A completely filled buffer may mean that more output is waiting, so deflate runs again.
        // Space left over means this input has been consumed, and pump can return.
        do {
            zs.next_out = buf;
            zs.avail_out = sizeof buf;
            deflate(&zs, flush);
            out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    pump(reinterpret_cast<const unsigned char*>(text.data()), text.size(), Z_NO_FLUSH);
    // One shared block of 1 MiB is fed in repeatedly, so even a gibibyte of zeros is never held
    // uncompressed.
    static const std::vector<unsigned char> block(1 << 20, 0);
    // The step takes off the same amount the body has just pumped, because zeros is unchanged
    // between the two. With 2.5 MiB the rounds are 1, 1 and 0.5 MiB, and the unsigned count lands
    // exactly on 0.
    for (; zeros > 0; zeros -= std::min(zeros, block.size()))
        pump(block.data(), std::min(zeros, block.size()), Z_NO_FLUSH);
    // Flushes what deflate still holds and writes the trailer; without it the result would be a
    // truncated stream.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

// Builds the roster payload: the magic QZR1, n as four little-endian bytes, one state byte per
// member, then the gzip body. Nothing ties n to the number of states or members, which lets tests
// announce a false count. For n = 200 the count bytes are C8 00 00 00.
Bytes roster(std::uint32_t n, const Bytes& states, const Bytes& body) {
    Bytes out{'Q', 'Z', 'R', '1', static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    out.insert(out.end(), states.begin(), states.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The literal ends in eleven zeros and i supplies the twelfth digit of the last UUID group, so i
// must stay within 0 to 9; 10 would make the id too long to parse.
std::string member_json(int i, bool online) {
    return R"({"user":{"id":"00000000-0000-4000-8000-00000000000)" + std::to_string(i) +
           R"(","username":"u","display_name":"U","avatar_url":null,"is_bot":false},"role_ids":[],"online":)" +
           (online ? "true" : "false") +
           R"(,"auto_away":false,"is_disabled":false,"profile":{"away":false}})";
}

// Members get the ids 1 to n and all claim to be online, so an offline member after decoding can
// only come from its state byte. An n of 0 gives an empty array.
std::string members_json(int n) {
    std::string s = "[";
    for (int i = 1; i <= n; ++i)
        s += (i > 1 ? "," : "") + member_json(i, true);
    return s + "]";
}

// Encodes binary payloads for the JSON bodies of the control requests. The bytes 1 2 3 4 5 become
// "AQIDBAU=": the first three fill four characters, the last two leave one place to pad.
std::string base64(const Bytes& b) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < b.size(); i += 3) {
        // Packs up to three bytes into 24 bits, with zeros for those past the end; the bounds
        // checks keep the last group from reading beyond the vector.
        std::uint32_t v = b[i] << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
        out += k[v >> 18 & 63];
        out += k[v >> 12 & 63];
        // The third character exists only if the group had a second byte and the fourth only if it
        // had a third; otherwise padding takes the place.
        out += i + 1 < b.size() ? k[v >> 6 & 63] : '=';
        out += i + 2 < b.size() ? k[v & 63] : '=';
    }
    return out;
}

// The JSON says "online":true for all three members, so the first one coming out offline shows
// that the state byte wins. Byte 0 means offline, 1 online, 2 online and auto-away.
TEST(GatewayRoster, StateBytesDecidePresence) {
    auto r = decode_roster(roster(3, {0, 1, 2}, gzip(members_json(3))));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 3u);
    EXPECT_FALSE((*r)[0].online);
    EXPECT_FALSE((*r)[0].auto_away);
    EXPECT_TRUE((*r)[1].online);
    EXPECT_FALSE((*r)[1].auto_away);
    EXPECT_TRUE((*r)[2].online);
    EXPECT_TRUE((*r)[2].auto_away);
    // The third state byte belongs to the third array entry, so decoding must keep the order of
    // the array.
    EXPECT_EQ(qz::protocol::to_string((*r)[2].user.id), "00000000-0000-4000-8000-000000000003");
    // Bytes after the gzip member are not read.
    auto tail = roster(1, {1}, gzip(members_json(1)));
    tail.push_back(0xFF);
    EXPECT_TRUE(decode_roster(tail));
}

TEST(GatewayRoster, DamagedRostersYieldNothing) {
    auto body = gzip(members_json(2));
    auto cut = body;
    // The gzip trailer is 8 bytes, so losing 5 leaves the compressed data whole and cuts only the
    // checksum and length. The decoder must therefore insist on a complete stream, not merely on
    // readable JSON.
    cut.resize(cut.size() - 5);
    // Most entries break one thing and leave the rest valid, so that a single check has to catch
    // them. With n = 0xFFFFFFFF, header size plus n would wrap to 7 in 32 bits. The "{}" entry has
    // n = 0, so the count cannot be what refuses it; the JSON type must be.
    struct Case {
        const char* name;
        Bytes payload;
    } cases[] = {
        {"fewer members than n", roster(3, {1, 1, 1}, body)},
        {"more members than n", roster(1, {1}, body)},
        {"state byte 3", roster(2, {1, 3}, body)},
        {"n beyond the payload", roster(200, {1, 1}, body)},
        {"n near 2^32", roster(0xFFFFFFFFu, {}, {})},
        {"shorter than 8 bytes", Bytes{'Q', 'Z', 'R', '1', 0}},
        {"wrong magic", [&] { auto p = roster(2, {1, 1}, body); p[3] = '2'; return p; }()},
        {"truncated gzip", roster(2, {1, 1}, cut)},
        {"not gzip", roster(2, {1, 1}, Bytes{'[', ']'})},
        {"not members", roster(1, {1}, gzip(R"([{"x":1}])"))},
        {"JSON not an array", roster(0, {}, gzip("{}"))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decode_roster(c.payload)) << c.name;
}

TEST(GatewayRoster, OutputIsCappedAt64MiB) {
    // Exactly 64 MiB of content reads as far as the JSON; one byte more is refused unread.
    constexpr std::size_t kLimit = 64u << 20;
    // inflate_roster stops at the decompressed text, so the zero bytes after "[]" don't matter
    // here even though they are not JSON.
    std::string head = "[]";
    // The two bytes of head count towards the limit: 2 + 67108862 zeros make exactly 67108864
    // bytes.
    auto at_limit = inflate_roster(roster(0, {}, gzip(head, kLimit - head.size())));
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->json.size(), kLimit);
    EXPECT_FALSE(inflate_roster(roster(0, {}, gzip(head, kLimit - head.size() + 1))));
}

TEST(GatewayPresence, BatchPairs) {
    // A presence batch is its magic followed by plain JSON; unlike the roster it is neither
    // counted nor compressed.
    auto batch = [](std::string_view json) {
        Bytes b{'Q', 'Z', 'P', '1'};
        b.insert(b.end(), json.begin(), json.end());
        return b;
    };
    auto ok = decode_presence(batch(R"([["00000000-0000-4000-8000-000000000001",true],["00000000-0000-4000-8000-000000000002",false]])"));
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->size(), 2u);
    EXPECT_TRUE((*ok)[0].second);
    EXPECT_FALSE((*ok)[1].second);
    // An empty batch is valid and gives an empty list, which is distinct from the empty optional
    // of a damaged one.
    EXPECT_TRUE(decode_presence(batch("[]")));
    // In order: broken JSON, an id that is no UUID, a pair without its flag, a number where a
    // boolean belongs, and an object instead of an array. One bad pair refuses the whole batch.
    for (auto bad : {"[[", R"([["x",true]])", R"([["00000000-0000-4000-8000-000000000001"]])",
                     R"([["00000000-0000-4000-8000-000000000001",1]])", "{}"})
        EXPECT_FALSE(decode_presence(batch(bad))) << bad;
}

TEST(GatewayRecords, StatusRetryAndAddress) {
    EXPECT_EQ(json::to_json(ConnectionStatus::unauthorized), "\"unauthorized\"");
    EXPECT_EQ(json::to_json(RetryInfo{3, 4000}), R"({"attempt":3,"delay_ms":4000})");
    EXPECT_EQ(gateway_address("wss://h:1/api/v1/gateway"),
              "wss://h:1/api/v1/gateway?roster=gzip-v1&presence=batch-v1&devices=v1&idle=v1");
}

// ---------------------------------------------------------------------------------------------
// The task

std::string describe(const GatewayUpdate& u) {
    // Turns an update into one comparable line. Statuses and retries keep their JSON form, quotes
    // included, while an event is reduced to its tag, so tests that care about an event's content
    // must look at it themselves.
    if (auto s = std::get_if<ConnectionStatus>(&u))
        return "status " + json::to_json(*s);
    if (auto r = std::get_if<RetryInfo>(&u))
        return "retry " + json::to_json(*r);
    return "event " + std::string(std::get<ServerEvent>(u).tag());
}

// Queue between the gateway task, which pushes through the callback, and the test thread, which
// pops in order of arrival. The mutex guards the deque.
class Updates {
public:
    // The returned function holds a bare pointer to this object, so an Updates must outlive
    // whatever task was given its callback.
    GatewayCallback callback() {
        return [this](GatewayUpdate u) {
            {
                std::lock_guard lock(mutex_);
                updates_.push_back(std::move(u));
            }
            // Notifies after the lock's scope has closed, so the woken reader does not immediately
            // block on the mutex.
            cv_.notify_all();
        };
    }
    // The next update; fails the test after `limit`.
    std::optional<GatewayUpdate> next(std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex_);
        // The limit runs in real time even when the task runs on the manual clock. The predicate
        // also covers an update that arrived before the wait began.
        if (!cv_.wait_for(lock, limit, [&] { return !updates_.empty(); }))
            return std::nullopt;
        auto u = std::move(updates_.front());
        updates_.pop_front();
        return u;
    }
    // Gives "nothing" on a timeout, so a test can assert silence with a short limit just as it
    // asserts an update.
    std::string next_text(std::chrono::milliseconds limit = 10s) {
        auto u = next(limit);
        return u ? describe(*u) : "nothing";
    }
    // The next status or retry notice as text, skipping events.
    std::string status_text(std::chrono::milliseconds limit = 10s) {
        // The limit starts afresh with each update taken, so a steady flow of events can make the
        // call last longer than one limit.
        while (auto u = next(limit))
            if (!std::holds_alternative<ServerEvent>(*u))
                return describe(*u);
        return "nothing";
    }
    // Forgets what arrives until nothing has come for `quiet`.
    void drain(std::chrono::milliseconds quiet = 200ms) {
        while (next(quiet)) {
        }
    }
    // Skips updates until an event of this name; nothing when none comes.
    std::optional<ServerEvent> event(std::string_view name) {
        // Everything taken before the match is lost, status changes included, so check those
        // first. The event is copied out before the update that holds it is destroyed.
        while (auto u = next())
            if (auto e = std::get_if<ServerEvent>(&*u); e && e->tag() == name)
                return *e;
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<GatewayUpdate> updates_;
};

// The inner quotes belong to the text, because describe appends the status as a JSON string.
const std::string kConnecting = "status \"connecting\"";
const std::string kConnected = "status \"connected\"";
const std::string kDisconnected = "status \"disconnected\"";
const std::string kUnauthorized = "status \"unauthorized\"";
// Must match describe letter for letter: retry(1, 1000) gives retry {"attempt":1,"delay_ms":1000}.
std::string retry(int attempt, int ms) {
    return "retry {\"attempt\":" + std::to_string(attempt) + ",\"delay_ms\":" + std::to_string(ms) + "}";
}

// Runs one gateway task against a fresh dev server for each test. The test thread drives it from
// three sides: control requests decide what the server does, the manual clock decides when waits
// end, and Updates shows what the task reported.
class GatewayTask : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test meets a null server.
        if (!test::DevServer::available())
            GTEST_SKIP() << "node is not installed";
        server = test::DevServer::start();
        token = server->sign_in("admin", "kelvo-admin");
    }

    void spawn(std::string with_token = "") {
        if (with_token.empty())
            with_token = token;
        // spawn_gateway runs before emplace destroys an earlier handle. A test that spawns twice
        // must see the first task finished, or both could report into the same queue for a moment.
        handle.emplace(spawn_gateway(runtime.executor(),
                                     {server->gateway_url(), "Bearer " + with_token, with_token},
                                     updates.callback(), {clock}));
    }

    // Connected and past "ready" (the session's clock starts at the current virtual time).
    void connect() {
        // A failed ASSERT in this helper ends only the helper, not the calling test. The first two
        // updates are read strictly, so nothing may come before or between them.
        spawn();
        ASSERT_EQ(updates.next_text(), kConnecting);
        ASSERT_EQ(updates.next_text(), kConnected);
        ASSERT_TRUE(updates.event("ready"));
        updates.drain(); // the server's announcement of this user's own presence
    }

    // The connection was lost (a first failure after a good connection); after the 1 s wait the
    // next one comes up.
    void expect_reconnect() {
        // Reads with status_text, so events still queued from the old connection don't disturb the
        // sequence. Expecting attempt 1 also shows that the last good connection cleared the
        // count.
        EXPECT_EQ(updates.status_text(), kDisconnected);
        EXPECT_EQ(updates.status_text(), retry(1, 1000));
        tick(clock->now() + 1s);
        EXPECT_EQ(updates.status_text(), kConnecting);
        EXPECT_EQ(updates.status_text(), kConnected);
        ASSERT_TRUE(updates.event("ready"));
        updates.drain();
    }

    // Moves the clock on to `at` once the task sleeps until then.
    void tick(Clock::time_point at) {
        // Advancing before the task has gone to sleep would make it count its wait from the later
        // time, and the test would hang. The 10 s is a real-time bound on waiting for that
        // sleeper.
        ASSERT_TRUE(clock->wait_for_sleeper(at, 10s)) << "nobody waits for that instant";
        clock->advance(at - clock->now());
    }

    json::Value frames_received() {
        // The server lists its open connections, each with the frames it received; they are joined
        // into one array in that order. A closed connection leaves the list and takes its frames
        // along.
        auto conns = server->control_get("/gateway");
        json::Array all;
        for (const auto& c : conns.as_array())
            for (const auto& f : c.find("received")->as_array())
                all.push_back(f);
        return json::Value(std::move(all));
    }

    // Sets how the server answers upgrade requests from now on: refuse with a status, accept, or
    // hold.
    void upgrades(std::string_view body) { server->control_post("/gateway/upgrades", body); }

    // Members are destroyed in reverse order: the handle first, which stops the task, then the
    // queue it reports to, and the runtime last.
    Runtime runtime{2, 1};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<test::DevServer> server;
    std::string token;
    Updates updates;
    std::optional<GatewayHandle> handle;
};

std::string message_event(std::string_view content) {
    // The content is spliced in without escaping, so it must not hold quotes or backslashes.
    return R"({"event":{"t":"message_create","d":{"id":"0190f0f0-0000-7000-8000-000000000001",)"
           R"("channel_id":"5f0e3c2a-8b41-4d7e-9a10-000000000100","author":{"user_id":")" + jiwoo_id +
           R"(","webhook_id":null,"name":"J","avatar_url":null,"is_bot":false},"content":")" + std::string(content) +
           R"(","embeds":[],"mentions":[],"mention_everyone":false,"reply_to":null,"attachments":[],)"
           R"("p2p_files":[],"created_at":"2026-12-31T00:00:00Z","edited_at":null,"thread_id":null,)"
           R"("also_in_channel":false,"thread":null,"reactions":[],"mention_here":false,"buttons":[]}}})";
}

TEST_F(GatewayTask, ReadyCarriesTheRosterThenEventsAndPresenceInOrder) {
    spawn();
    EXPECT_EQ(updates.next_text(), kConnecting);
    EXPECT_EQ(updates.next_text(), kConnected);
    // Taken with next rather than event, so "ready" has to be the very first update after
    // "connected".
    auto ready = updates.next();
    ASSERT_TRUE(ready);
    auto* event = std::get_if<ServerEvent>(&*ready);
    ASSERT_TRUE(event);
    auto* payload = event->get<ServerEvent::Ready>();
    ASSERT_TRUE(payload) << describe(*ready);
    // The server sends "members":[] beside the roster; the roster's members take their place,
    // with presence from the state bytes: only the signed-in admin is online.
    const auto& members = payload->payload.members;
    // More than two members proves the roster was merged, since the server's own list is empty.
    ASSERT_GT(members.size(), 2u);
    int online = 0;
    for (const auto& m : members) {
        bool me = qz::protocol::to_string(m.user.id) == admin_id;
        EXPECT_EQ(m.online, me);
        EXPECT_FALSE(m.auto_away);
        online += m.online;
    }
    EXPECT_EQ(online, 1);

    // Clears the announcement of the admin's own presence, which would otherwise land among the
    // three updates compared below.
    updates.drain();
    server->control_post("/events", message_event("first"));
    server->control_post("/presence", R"({"pairs":[[")" + jiwoo_id + R"(",true]]})");
    server->control_post("/events", R"({"event":{"t":"no_such_event_xyz","d":{}}})"); // logged, skipped
    server->control_post("/events", R"({"event":{"t":"heartbeat_ack"}})");            // swallowed
    server->control_post("/events", message_event("second"));
    std::vector<std::string> got;
    // The two inputs that yield no event sit before "second", so if either came through it would
    // take the third place and fail the comparison. Presence is compared as its full JSON, since
    // its fields matter here.
    while (got.size() < 3) {
        auto u = updates.next();
        ASSERT_TRUE(u) << "after " << got.size();
        const auto& e = std::get<ServerEvent>(*u);
        if (auto* m = e.get<ServerEvent::MessageCreate>())
            got.push_back("message " + m->payload.content);
        else
            got.push_back(qz::protocol::gateway::write_server_event(e));
    }
    EXPECT_EQ(got, (std::vector<std::string>{
                       "message first",
                       R"({"t":"presence_update","d":{"user_id":")" + jiwoo_id + R"(","online":true,"auto_away":false}})",
                       "message second"}));
    EXPECT_EQ(updates.next_text(200ms), "nothing");
}

// The session's road: the signed-in client is only borrowed, so it may go before the task.
TEST_F(GatewayTask, SpawnedFromTheSignedInApiClient) {
    {
        // The client lives only in this inner block, so the task has to connect, report and send
        // with what it took from it at the spawn.
        auto api = ApiClient::create(runtime.executor(), server->base_url(), token);
        ASSERT_TRUE(api) << api.error().display();
        handle.emplace(spawn_gateway(*api, updates.callback(), {clock}));
    }
    EXPECT_EQ(updates.next_text(), kConnecting);
    EXPECT_EQ(updates.next_text(), kConnected);
    ASSERT_TRUE(updates.event("ready"));
    // Frames go out sealed with the same token.
    auto channel = *qz::protocol::parse_uuid("00000000-0000-4000-8000-000000000007");
    handle->send(ClientFrame{ClientFrame::Typing{channel}});
    // The frame reaches another process, so its arrival is polled, for up to 5 s of real time.
    for (int i = 0; i < 500 && frames_received().as_array().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(json::to_json(frames_received()),
              R"([{"op":"typing","channel_id":"00000000-0000-4000-8000-000000000007"}])");
}

TEST_F(GatewayTask, HeartbeatAt30sAndSilentServerDroppedAt90s) {
    // The clock stands still while connecting, so the session's beginning and this instant are the
    // same and the ticks can be computed from it.
    auto start = clock->now();
    connect();
    EXPECT_EQ(frames_received().as_array().size(), 0u); // nothing of its own before the first tick
    tick(start + 30s);
    for (int i = 0; i < 500 && frames_received().as_array().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(json::to_json(frames_received()), R"([{"op":"heartbeat"}])");

    // The acknowledgement of that heartbeat was the last thing heard; now the server goes quiet.
    server->control_post("/gateway/stall", "{}");
    // Virtual time stays at 30 s during this real pause, so an acknowledgement still under way
    // counts as heard at 30 s and not at a later tick.
    std::this_thread::sleep_for(100ms);
    tick(start + 60s); // 30 s since the acknowledgement: another heartbeat
    tick(start + 90s); // 60 s: not more than 60 s
    EXPECT_EQ(updates.status_text(300ms), "nothing");
    // Silence is judged at the 30 s ticks. Counted from the acknowledgement it is 30, then 60,
    // then 90 s, so the first tick beyond the 60 s limit is this one.
    tick(start + 120s); // 90 s of silence
    EXPECT_EQ(updates.status_text(), kDisconnected);
    EXPECT_EQ(updates.status_text(), retry(1, 1000));
    // The socket is gone during the back-off wait, not only after it.
    auto open = [&] { return server->control_get("/gateway").as_array().size(); };
    for (int i = 0; i < 200 && open() > 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(open(), 0u);
}

TEST_F(GatewayTask, CloseCodesDecideBetweenRetryAndUnauthorized) {
    connect();
    server->control_post("/gateway/close", R"({"code":4002})");
    expect_reconnect();
    server->control_post("/gateway/close", R"({"code":1000})");
    expect_reconnect(); // attempt 1 again: the good connection reset the counter

    // Both codes of a refused login end the task; nothing follows, not even a retry.
    for (int code : {4003, 4001}) {
        SCOPED_TRACE(code);
        // Code 4003 closes the connection left by the last reconnect. That ends the task, so 4001
        // needs a new one.
        if (code != 4003)
            connect();
        server->control_post("/gateway/close", R"({"code":)" + std::to_string(code) + "}");
        EXPECT_EQ(updates.status_text(), kUnauthorized);
        // Uses next_text, so an event arriving after the end would fail the test as well.
        EXPECT_EQ(updates.next_text(500ms), "nothing");
        for (int i = 0; i < 200 && !handle->finished(); ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(handle->finished());
        // No heartbeat, back-off or connect timer may outlive the task.
        EXPECT_TRUE(clock->sleeping().empty());
    }
}

TEST_F(GatewayTask, UpgradeAnswered401EndsTheTask) {
    // The bad token is refused in the answer to the upgrade, so "connected" never appears and no
    // retry is announced.
    spawn("not-a-token");
    EXPECT_EQ(updates.status_text(), kConnecting);
    EXPECT_EQ(updates.status_text(), kUnauthorized);
    EXPECT_EQ(updates.status_text(300ms), "nothing");
}

TEST_F(GatewayTask, BackoffDoublesToThirtySecondsAndReconnectNowResetsIt) {
    // Set before the spawn, so the very first attempt is already refused.
    upgrades(R"({"mode":"refuse","status":503})");
    spawn();
    // Each delay doubles until 16 s would become 32 s, which the cap turns into 30 s; the seventh
    // shows it stays there.
    int delays[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(updates.status_text(), kConnecting);
        EXPECT_EQ(updates.status_text(), kDisconnected);
        EXPECT_EQ(updates.status_text(), retry(i + 1, delays[i]));
        // The seventh wait is left running on purpose, for the wake-up below to interrupt.
        if (i < 6)
            tick(clock->now() + std::chrono::milliseconds(delays[i]));
    }
    // Woken during the 30 s wait: the next attempt starts at once and the delay starts over.
    ASSERT_TRUE(clock->wait_for_sleeper(clock->now() + 30s, 10s));
    // Queued now, it is dropped when the attempt below fails.
    handle->send(ClientFrame{ClientFrame::Typing{*qz::protocol::parse_uuid("00000000-0000-4000-8000-000000000008")}});
    handle->reconnect_now();
    EXPECT_EQ(updates.status_text(), kConnecting);
    EXPECT_EQ(updates.status_text(), kDisconnected);
    // Attempt number and delay are counted separately: the wake-up puts the delay back to 1 s
    // while the attempts go on from 7 to 8.
    EXPECT_EQ(updates.status_text(), retry(8, 1000));

    // A frame queued during the wait goes out on the next connection.
    handle->send(ClientFrame{ClientFrame::Typing{*qz::protocol::parse_uuid("00000000-0000-4000-8000-000000000009")}});
    upgrades(R"({"mode":"accept"})");
    tick(clock->now() + 1s);
    EXPECT_EQ(updates.status_text(), kConnecting);
    EXPECT_EQ(updates.status_text(), kConnected);
    for (int i = 0; i < 500 && frames_received().as_array().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    // Only the frame ending in 9 arrives; the one ending in 8 was dropped with the failed attempt.
    EXPECT_EQ(json::to_json(frames_received()), R"([{"op":"typing","channel_id":"00000000-0000-4000-8000-000000000009"}])");
    // During a live connection the signal changes nothing.
    handle->reconnect_now();
    EXPECT_EQ(updates.status_text(300ms), "nothing");
}

TEST_F(GatewayTask, ConnectAttemptAbandonedOnReconnectAndTimedOutAfter10s) {
    // A held upgrade gets no answer, so the attempt stays open until something on the client's
    // side ends it.
    upgrades(R"({"mode":"hold"})");
    spawn();
    EXPECT_EQ(updates.status_text(), kConnecting);
    // The sleeper at 10 s is the attempt's time limit; seeing it proves the attempt is under way
    // before it is interrupted.
    ASSERT_TRUE(clock->wait_for_sleeper(clock->now() + 10s, 10s));
    handle->reconnect_now();
    EXPECT_EQ(updates.status_text(), kConnecting); // no "disconnected", no retry
    // The clock has not moved since the first attempt, so the second one's limit falls on the same
    // instant.
    tick(clock->now() + 10s);
    EXPECT_EQ(updates.status_text(), kDisconnected);
    EXPECT_EQ(updates.status_text(), retry(1, 1000));

    // Dropped in the middle of an attempt, the task lets go of the attempt's time limit at once.
    tick(clock->now() + 1s);
    EXPECT_EQ(updates.status_text(), kConnecting);
    ASSERT_TRUE(clock->wait_for_sleeper(clock->now() + 10s, 10s));
    handle.reset();
    for (int i = 0; i < 200 && !clock->sleeping().empty(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(clock->sleeping().empty());
    EXPECT_EQ(updates.next_text(300ms), "nothing");
}

TEST_F(GatewayTask, RosterBombEndsTheConnectionWithBoundedMemory) {
    // 1 GiB of zeros in about a megabyte.
    auto bomb = roster(0, {}, gzip("[", std::size_t{1} << 30));
    server->control_post("/gateway/roster", R"({"payload_b64":")" + base64(bomb) + "\"}");
    // Read after the payload was built and posted, so the memory used for that is already part of
    // the starting peak.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    spawn();
    EXPECT_EQ(updates.status_text(), kConnecting);
    EXPECT_EQ(updates.status_text(), kConnected);
    EXPECT_EQ(updates.status_text(), kDisconnected);
    EXPECT_EQ(updates.status_text(), retry(1, 1000));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is the peak, counted in KiB on Linux, so the difference is how far the peak rose.
    // The bound is 200 MiB, far below the 1 GiB the roster expands to.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024) << "KiB";
}

// What the server sends after "ready": some messages end the connection, the others are
// passed over and the connection stays.
TEST_F(GatewayTask, MessagesAfterReady) {
    auto presence = [](std::string_view json) {
        Bytes b{'Q', 'Z', 'P', '1'};
        b.insert(b.end(), json.begin(), json.end());
        return b;
    };
    // sealed and text choose how the server sends the payload; ends says whether the client must
    // drop the connection over it.
    struct Case {
        const char* name;
        Bytes payload;
        bool sealed;
        bool text;
        bool ends;
    } cases[] = {
        {"sealed text that is not UTF-8", {'{', 0xFF, 0xFE, '}'}, true, false, true},
        {"unsealed text message", {'h', 'i'}, false, true, true},
        {"unsealed binary message", {1, 2, 3, 4, 5}, false, false, true},
        {"presence batch with broken JSON", presence("[[\"x"), true, false, true},
        {"roster after ready", roster(1, {1}, gzip(members_json(1))), true, false, false},
        {"sealed text that is no event", {'n', 'o', 'p', 'e'}, true, false, false},
    };
    // One connection serves the whole table. An ending case leaves a new one behind through
    // expect_reconnect, so the next case again starts past "ready".
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->control_post("/gateway/send", std::string(R"({"payload_b64":")") + base64(c.payload) +
                                                  R"(","sealed":)" + (c.sealed ? "true" : "false") +
                                                  R"(,"text":)" + (c.text ? "true" : "false") + "}");
        if (c.ends) {
            expect_reconnect();
        } else {
            // A marker event follows the ignored message. If that message had produced any update
            // or ended the connection, something else would come out first.
            server->control_post("/events", message_event("after"));
            auto next = updates.next();
            ASSERT_TRUE(next);
            EXPECT_EQ(describe(*next), "event message_create");
        }
    }
}

TEST_F(GatewayTask, ReadyWithoutRosterIsPassedOnUnchanged) {
    // An empty payload in the roster's place: it reads as no event, and nothing is pending.
    server->control_post("/gateway/roster", R"({"payload_b64":""})");
    spawn();
    auto ready = updates.event("ready");
    ASSERT_TRUE(ready);
    // The server sends an empty member list beside the roster, so an empty list here means nothing
    // was merged into it.
    EXPECT_TRUE(ready->get<ServerEvent::Ready>()->payload.members.empty());
}

TEST_F(GatewayTask, DroppingTheHandleStopsEverything) {
    connect();
    // From here on neither the event nor the close may be reported, although the server still
    // sends both.
    handle.reset();
    server->control_post("/events", message_event("late"));
    server->control_post("/gateway/close", R"({"code":4002})");
    EXPECT_EQ(updates.next_text(500ms), "nothing");
}

// The only test in real time: the first back-off steps. An unusable token fails every attempt
// before anything is sent.
TEST(GatewayRealTime, FirstBackoffSteps) {
    Runtime runtime{2, 1};
    Updates updates;
    // The line break makes the token unusable in a header, so no server is needed. Without a clock
    // among the arguments the task runs on real time.
    auto handle = spawn_gateway(runtime.executor(), {"wss://localhost:9/api/v1/gateway", "Bearer a\nb", "a\nb"},
                                updates.callback());
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(updates.next_text(), kConnecting);
    EXPECT_EQ(updates.next_text(), kDisconnected);
    EXPECT_EQ(updates.next_text(), retry(1, 1000));
    EXPECT_EQ(updates.next_text(), kConnecting);
    auto waited = std::chrono::steady_clock::now() - started;
    // Timing starts just after the spawn, so the 1 s wait may measure slightly short; 990 ms
    // allows for that.
    EXPECT_GE(waited, 990ms);
    EXPECT_LT(waited, 3s);
    EXPECT_EQ(updates.next_text(), kDisconnected);
    EXPECT_EQ(updates.next_text(), retry(2, 2000));
}

} // namespace
} // namespace qz::client::gateway
