/*
 * Checks how gateway updates are spread over the page, the wake signals, the peer engine and the
 * stored login, how a starting session restores its shared offers, and when the main window counts
 * as focused. The gateway tests call the callback from start_gateway by hand and then compare what
 * each target received. The offers tests prepare a file on disk, start a Session on it and read
 * back both the engine's list and the file's bytes. Those tests share a fixture with a temporary
 * home directory; the window test needs only the plain app fixture.
 */
#include "session/session.hpp"

#include "files/offers.hpp"
#include "session/login_place.hpp"
#include "session/notify.hpp"
#include "session/stored_login.hpp"
#include "session/wake.hpp"
#include "session/window_focus.hpp"
#include "support/app_fixture.hpp"

#include "qz/protocol/gateway.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qz::desktop {
namespace {

namespace fs = std::filesystem;
namespace gw = client::gateway;
namespace p2p = client::p2p;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The same id is the "me" user of the ready event below, and its digits without dashes form the
// end of the offers file name.
const auto kUser = protocol::parse_uuid("5f0e3c2a-8b41-4d7e-9a10-000000000001").value();

// Reads in binary so that comparisons are byte for byte. A file that can't be opened gives an
// empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Only for text known to parse. The ready test calls the reader itself so that it can print the
// parse error.
protocol::gateway::ServerEvent event(std::string_view text) {
    return protocol::gateway::read_server_event(text).value();
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        // A fresh uuid keeps tests and parallel runs out of each other's files. Only the path is
        // set here, no directory is made; remove_all in the destructor accepts a path that was
        // never created.
        home_ = fs::temp_directory_path() / ("qz-session-" + protocol::to_string(protocol::uuid_v4()));
        f_.settings.config_dir = home_ / "config" / "net.tamsel.kelvo";
    }
    ~SessionTest() override { fs::remove_all(home_); }

    // Lines of the events the page got, in order.
    std::vector<std::string> events() {
        // Other lines the page got are dropped, so expectations list events alone.
        std::vector<std::string> out;
        for (auto& l : f_.page->lines())
            if (l.starts_with("{\"event\":"))
                out.push_back(l);
        return out;
    }
    // Waits for the signal (fails after 2 s).
    bool fired(session::WakeSignal& s) {
        // The wait runs as a coroutine on the runtime's executor while the test thread blocks on
        // the future, so the executor must be served by another thread.
        auto done = boost::asio::co_spawn(f_.runtime.executor(), s.wait(), boost::asio::use_future);
        return done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    }
    client::ApiClient client() {
        // Nothing listens there: the tasks' requests fail, which these tests ignore.
        return client::ApiClient::create(f_.runtime.executor(), "https://localhost:9", "tok").value();
    }

    fs::path home_;
    testing::AppFixture f_;
};

TEST_F(SessionTest, GatewayUpdatesReachThePageAndTheirOtherTargets) {
    std::vector<p2p::OutgoingSignal> sent;
    // The engine works on the runtime's executor, so its callback may run off the test thread and
    // both sides lock. The list and the mutex are declared before the engine and so outlive it.
    std::mutex sent_mutex;
    p2p::P2pEngine engine(
        f_.runtime.executor(), p2p::P2pConfig{},
        [&](p2p::OutgoingSignal s) {
            std::lock_guard lock(sent_mutex);
            sent.push_back(std::move(s));
        },
        [](protocol::transfer::TransferEvent) {});
    auto refresh = std::make_shared<session::WakeSignal>(f_.runtime.executor());
    auto ready = std::make_shared<session::WakeSignal>(f_.runtime.executor());
    auto callback = session::start_gateway(f_.app, engine, refresh, ready,
                                           std::make_shared<session::NotifyCtx>(f_.clock));

    // A stored login, which the server's refusal wipes.
    const auto place = session::login_place(f_.app);
    // Without a saved login the empty-credentials check at the end would hold even if nothing had
    // been wiped.
    ASSERT_TRUE(session::save_login(place, "https://localhost:8443", "tok", true));

    callback(gw::ConnectionStatus::connecting);
    callback(gw::RetryInfo{1, 1000});
    callback(event(R"({"t":"typing_start","d":{"channel_id":"7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2","user_id":"5f0e3c2a-8b41-4d7e-9a10-000000000002"}})"));
    // A peer asks for an offer that nothing can serve here: the engine answers it, the page
    // never sees it.
    engine.share(protocol::parse_uuid("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c").value(),
                 p2p::SharedFile{home_ / "x", "x", 1, std::nullopt});
    // The offer_id ending in 5c matches the offer shared above; the id ending in 5b names the
    // transfer itself.
    callback(event(R"({"t":"signal","d":{"from":"5f0e3c2a-8b41-4d7e-9a10-000000000002","transfer_id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b","signal":{"type":"request","offer_id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c"}}})"));
    // This event has two targets: it wakes refresh and still appears in the page's list below.
    callback(event(R"({"t":"client_config_changed"})"));
    EXPECT_TRUE(fired(*refresh));
    callback(gw::ConnectionStatus::unauthorized);

    // ElementsAre fixes both order and number: six callbacks give five lines, because the peer
    // signal is left out.
    EXPECT_THAT(events(),
                ElementsAre(R"({"event":"gateway://status","payload":"connecting"})",
                            R"({"event":"gateway://retry","payload":{"attempt":1,"delay_ms":1000}})",
                            R"({"event":"gateway://event","payload":{"t":"typing_start","d":{"channel_id":"7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2","user_id":"5f0e3c2a-8b41-4d7e-9a10-000000000002"}}})",
                            R"({"event":"gateway://event","payload":{"t":"client_config_changed"}})",
                            R"({"event":"gateway://status","payload":"unauthorized"})"));
    {
        std::lock_guard lock(sent_mutex);
        // An ASSERT, since sent[0] is read next. The answer must go back to the peer named in the
        // signal's "from".
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(protocol::to_string(sent[0].to), "5f0e3c2a-8b41-4d7e-9a10-000000000002");
        EXPECT_TRUE(std::holds_alternative<protocol::gateway::rtc::Reject>(sent[0].signal));
    }
    EXPECT_THAT(f_.credentials.entries(), IsEmpty());
    EXPECT_FALSE(fs::exists(f_.settings.config_dir / "session.id"));
    // The wipe takes the credentials but keeps the server address, which can still be read
    // afterwards.
    EXPECT_EQ(session::last_server(place), "https://localhost:8443");
}

TEST_F(SessionTest, ReadyWakesTheIdleMonitorOnEveryConnection) {
    p2p::P2pEngine engine(f_.runtime.executor(), p2p::P2pConfig{}, [](p2p::OutgoingSignal) {},
                          [](protocol::transfer::TransferEvent) {});
    auto refresh = std::make_shared<session::WakeSignal>(f_.runtime.executor());
    auto ready = std::make_shared<session::WakeSignal>(f_.runtime.executor());
    auto callback = session::start_gateway(f_.app, engine, refresh, ready,
                                           std::make_shared<session::NotifyCtx>(f_.clock));
    const std::string ready_event =
        R"({"t":"ready","d":{"me":{"user":{"id":"5f0e3c2a-8b41-4d7e-9a10-000000000001","username":"admin","display_name":"김하늘","avatar_url":null,"is_bot":false},"role_ids":[],"permissions":0},"channels":[],"members":[],"roles":[],"voice":[],"reads":[],"sections":[],"groups":[],"commands":[],"saved":[],"scheduled":[],"unread_threads":[]}})";
    auto parsed = protocol::gateway::read_server_event(ready_event);
    ASSERT_TRUE(parsed) << parsed.error().to_string();
    for (int connection = 0; connection < 2; ++connection) {
        // The same event stands in for a reconnect. Waiting inside the loop checks each round by
        // itself; sending both first could let one wake cover the two.
        callback(*parsed);
        EXPECT_TRUE(fired(*ready)) << connection;
    }
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(SessionTest, StartRestoresUnchangedOffersAndRewritesTheFile) {
    const auto dir = home_ / "shared";
    fs::create_directories(dir);
    std::ofstream(dir / "same.txt") << "12345";
    std::ofstream(dir / "grew.txt") << "123456789";
    const auto offers = *files::offers_file(f_.app, kUser);
    EXPECT_EQ(offers.filename(), "p2p_offers_5f0e3c2a8b414d7e9a10000000000001.json");
    fs::create_directories(offers.parent_path());
    const auto kept = "0190a1b2-c3d4-7e5f-8a9b-000000000001";
    // One entry for each outcome: same.txt holds 5 bytes as recorded, grew.txt holds 9 against a
    // recorded 5, and gone.txt is never written. Only the first may survive the start.
    std::ofstream(offers) << "{\"" << kept << "\":{\"path\":\"" << (dir / "same.txt").string()
                          << "\",\"filename\":\"same.txt\",\"size\":5,\"upload\":null},"
                          << "\"0190a1b2-c3d4-7e5f-8a9b-000000000002\":{\"path\":\""
                          << (dir / "grew.txt").string()
                          << "\",\"filename\":\"grew.txt\",\"size\":5,\"upload\":null},"
                          << "\"0190a1b2-c3d4-7e5f-8a9b-000000000003\":{\"path\":\""
                          << (dir / "gone.txt").string()
                          << "\",\"filename\":\"gone.txt\",\"size\":1,\"upload\":null}}";
    ::chmod(offers.c_str(), 0644);

    // The lambda ends the session's life while a copy of its engine is kept for the check after
    // it. Checks inside must be EXPECT, because ASSERT returns without a value and this lambda
    // returns an engine.
    p2p::P2pEngine engine_copy = [&] {
        auto session = Session::start(f_.app, client(), kUser);
        auto shared = session.p2p().shared();
        EXPECT_EQ(shared.size(), 1u);
        EXPECT_EQ(protocol::to_string(shared.at(0).first), kept);
        EXPECT_EQ(slurp(offers), "{\"" + std::string(kept) + "\":{\"path\":\"" +
                                     (dir / "same.txt").string() +
                                     "\",\"filename\":\"same.txt\",\"size\":5,\"upload\":null}}");
        struct stat st {};
        ::stat(offers.c_str(), &st);
        // The file was set to 0644 before the start, so 0600 shows that the rewrite narrowed the
        // mode. The mask drops the file-type bits of st_mode.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(session.user_id(), kUser);
        return session.p2p();
    }();
    // Dropping the session shut its engine down.
    EXPECT_THAT(engine_copy.shared(), IsEmpty());
}

TEST_F(SessionTest, StartLeavesAMissingOrUnreadableOffersFileAlone) {
    const auto offers = *files::offers_file(f_.app, kUser);
    {
        // The inner scope destroys the session before the file is checked, so a write made while
        // shutting down would be noticed too.
        auto session = Session::start(f_.app, client(), kUser);
        EXPECT_THAT(session.p2p().shared(), IsEmpty());
    }
    EXPECT_FALSE(fs::exists(offers)); // not created

    // The stream below doesn't create directories, so the parent has to exist first.
    fs::create_directories(offers.parent_path());
    std::ofstream(offers) << "{not json";
    {
        auto session = Session::start(f_.app, client(), kUser);
        EXPECT_THAT(session.p2p().shared(), IsEmpty());
    }
    // The broken text must come back byte for byte: a start that can't read the offers must not
    // replace them with an empty list.
    EXPECT_EQ(slurp(offers), "{not json");
}

} // namespace
} // namespace qz::desktop

namespace qz::desktop {
namespace {

// Starts from a state that fails, reaches the one that counts, then breaks one condition at a
// time.
TEST(MainWindowFocused, OnlyAShownFocusedMainWindowCounts) {
    testing::AppFixture f;
    EXPECT_FALSE(session::main_window_focused(f.app)); // shown, not focused
    f.window.set_state(std::nullopt, true);
    EXPECT_TRUE(session::main_window_focused(f.app));
    ASSERT_TRUE(f.window.hide());
    EXPECT_FALSE(session::main_window_focused(f.app)); // hidden, even with the focus
    // Shown again first, so that the missing window alone explains the last result.
    ASSERT_TRUE(f.window.show());
    f.shell.missing = true;
    EXPECT_FALSE(session::main_window_focused(f.app));
}

} // namespace
} // namespace qz::desktop
