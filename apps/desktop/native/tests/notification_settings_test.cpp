/*
 * Tests the sending of one desktop notification, along with the markup escaping and the
 * installed-program check beside it. The show coroutine hands a request and a callback to the
 * service, then waits for the verdict, the loss of the callback or the time limit. A fake service
 * holds the callbacks so that a test decides when and how each one is answered. Nothing moves
 * between polls of the io_context, so start and finish both poll.
 */
#include "notification_settings/notification_settings.hpp"

#include "alerts/texts.hpp"
#include "qz/client/gateway_clock.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

namespace qz::desktop::notification_settings {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A service that keeps every request's callback for the test to answer.
class HeldService final : public platform::Notifications {
public:
    bool is_installed = true;
    std::vector<platform::Notification> shown;
    // Same order and index as shown. Calling an entry answers that request; overwriting it
    // destroys the callback.
    std::vector<Delivered> pending;

    bool installed() override { return is_installed; }
    void show(platform::Notification n, Delivered done) override {
        shown.push_back(std::move(n));
        pending.push_back(std::move(done));
    }
    std::string platform_name() const override { return "linux"; }
    std::string permission(bool) override { return "enabled"; }
    platform::Status open_settings() override { return platform::ok(); }
    platform::Status play_sound() override { return platform::ok(); }
};

class ShowTest : public ::testing::Test {
protected:
    // The poll runs show up to its wait, so the request has already reached the service when this
    // returns.
    std::future<Result<void, std::string>> start() {
        auto f = asio::co_spawn(io_, show(service_, "제목", "본문", true, clock_), asio::use_future);
        io_.poll();
        return f;
    }
    // Call it only once an answer or the time limit has arrived: nothing else runs io_, so get()
    // would otherwise wait for ever.
    Result<void, std::string> finish(std::future<Result<void, std::string>>& f) {
        io_.poll();
        EXPECT_EQ(f.wait_for(0s), std::future_status::ready);
        return f.get();
    }

    asio::io_context io_;
    // Keeps io_ from stopping when a poll runs out of work, which would leave later polls without
    // effect.
    asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
    client::gateway::ManualClock clock_;
    HeldService service_;
};

TEST_F(ShowTest, Verdicts) {
    auto ok = start();
    ASSERT_EQ(service_.pending.size(), 1u);
    service_.pending[0]({});
    EXPECT_TRUE(finish(ok));

    auto refused = start();
    // Requests pile up in the service, so the second one is at index 1. Its error number 4 ends up
    // in the message.
    service_.pending[1](qz::unexpected(std::int64_t{4}));
    auto r = finish(refused);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "macOS 알림을 요청하지 못했습니다. (오류 4)");

    auto dropped = start();
    // The clock has not moved, so the wait ends because the callback is gone and not through the
    // time limit, though both give the same text.
    service_.pending[2] = nullptr; // the service gives up without a verdict
    auto d = finish(dropped);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error(), alerts::texts::kUnconfirmed);
}

TEST_F(ShowTest, FiveSecondsThenLateAnswersVanish) {
    auto silent = start();
    clock_.advance(4999ms);
    io_.poll();
    EXPECT_EQ(silent.wait_for(0s), std::future_status::timeout);
    // Completes exactly 5000 ms, so the limit itself already counts as expired.
    clock_.advance(1ms);
    auto s = finish(silent);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), alerts::texts::kUnconfirmed);
    // The held callback outlives the finished show call and must still be callable.
    service_.pending[0]({}); // after the limit: dropped, nothing breaks
    io_.poll();
}

TEST_F(ShowTest, NotInstalledMakesNoRequest) {
    service_.is_installed = false;
    auto f = start();
    auto r = finish(f);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), alerts::texts::kNotInstalled);
    EXPECT_TRUE(service_.shown.empty());
}

TEST_F(ShowTest, EachRequestHasItsOwnTimeOrderedId) {
    auto a = start();
    auto b = start();
    ASSERT_EQ(service_.shown.size(), 2u);
    const auto& x = service_.shown[0];
    const auto& y = service_.shown[1];
    EXPECT_EQ((std::tuple{x.title, x.body, x.sound}), (std::tuple{std::string("제목"), std::string("본문"), true}));
    // 32 hexadecimal digits and four hyphens. Index 14 follows 8 digits, a hyphen, 4 digits and a
    // hyphen, which is where a UUID keeps its version.
    EXPECT_EQ(x.id.size(), 36u);
    EXPECT_EQ(x.id[14], '7') << "version 7";
    EXPECT_NE(x.id, y.id);
    // The first 13 characters hold the 48-bit millisecond time as 12 digits with a hyphen between
    // them. Both requests may fall in the same millisecond, hence less or equal.
    EXPECT_LE(x.id.substr(0, 13), y.id.substr(0, 13)) << "ordered by time to the millisecond";
    service_.pending[0]({});
    service_.pending[1]({});
    EXPECT_TRUE(finish(a));
    EXPECT_TRUE(finish(b));
}

TEST(NotificationSettings, EscapeMarkup) {
    // Each input character is escaped once; escaping "&" after "<" would turn "&lt;" into
    // "&amp;lt;".
    EXPECT_EQ(escape_markup("a & b <i>\"x\"</i> 'y' 한글"),
              "a &amp; b &lt;i&gt;&quot;x&quot;&lt;/i&gt; &#39;y&#39; 한글");
    EXPECT_EQ(escape_markup("&amp;"), "&amp;amp;") << "already-escaped text is text too";
}

TEST(NotificationSettings, InstalledProgram) {
    // The process id keeps test processes running side by side out of each other's directory.
    const auto root = fs::temp_directory_path() / ("qz-installed-" + std::to_string(::getpid()));
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share" / "applications");
    // This file is never created: the answer depends on the path and the desktop entry.
    const auto exe = root / "bin" / "norvale-kelvo";
    EXPECT_FALSE(installed_at(exe, "net.tamsel.kelvo")) << "no desktop entry yet";
    // The temporary stream closes at the end of the statement, so the entry is on disk before the
    // next check.
    std::ofstream(root / "share" / "applications" / "net.tamsel.kelvo.desktop") << "[Desktop Entry]\n";
    EXPECT_TRUE(installed_at(exe, "net.tamsel.kelvo"));
    // From here each check changes one part: the program name, its directory, then the entry's id.
    EXPECT_FALSE(installed_at(root / "bin" / "qz-probe", "net.tamsel.kelvo"));
    EXPECT_FALSE(installed_at(root / "build" / "norvale-kelvo", "net.tamsel.kelvo"));
    EXPECT_FALSE(installed_at(exe, "net.tamsel.other"));
    fs::remove_all(root);
}

} // namespace
} // namespace qz::desktop::notification_settings
