// The Linux alert facilities against the stand-in services of standins.py (run by run.sh on a
// private session bus and an Xvfb display).
#include "alerts/alerts.hpp"
#include "alerts/texts.hpp"
#include "linux/badge.hpp"
#include "linux/idle.hpp"
#include "linux/notifier.hpp"
#include "linux/tray.hpp"
#include "notification_settings/notification_settings.hpp"
#include "qz/client/gateway_clock.hpp"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Gates the explicit leak check in main, whose header is included only in this branch.
#define QZ_LEAK_CHECKED 1
#else
#define QZ_LEAK_CHECKED 0
#endif

namespace qz::desktop::platform::qt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the Qt event loop until `done` or the deadline; false on the deadline.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    // The condition is tested before the clock, so one that already holds succeeds without
    // handling an event, even with a limit of zero. Conditions may pump the loop themselves, as
    // the tooltip check does.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QDBusMessage control(const char* method, const QVariantList& args = {}) {
    auto m = QDBusMessage::createMethodCall("org.tamsel.Test", "/test", "org.tamsel.Test", method);
    m.setArguments(args);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
}

void configure(const char* mode, bool markup) { control("Configure", {QString(mode), markup}); }

// Calls the stand-ins received, oldest first, optionally only those of one name.
QJsonArray calls(const QString& only = {}) {
    // The record arrives as one JSON string, parsed anew on every call, so a result is a snapshot
    // and has to be fetched again to see later calls.
    const auto reply = control("Calls");
    const auto all = QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
    if (only.isEmpty())
        return all;
    QJsonArray some;
    for (const auto& c : all)
        if (c.toObject()["call"].toString() == only)
            some.append(c);
    return some;
}

// An installed layout: <prefix>/bin/norvale-kelvo and the desktop entry.
class Installed {
public:
    // HOME has to name a writable directory. Existing directories are accepted and the entry is
    // overwritten, so each test can build the layout again. The program file itself is never
    // created; only its path is used.
    Installed() {
        prefix_ = fs::path(std::getenv("HOME")) / "prefix";
        fs::create_directories(prefix_ / "bin");
        fs::create_directories(prefix_ / "share" / "applications");
        std::ofstream(prefix_ / "share" / "applications" / "net.tamsel.kelvo.desktop") << "[Desktop Entry]\n";
    }
    fs::path executable() const { return prefix_ / "bin" / "norvale-kelvo"; }

private:
    fs::path prefix_;
};

using Verdict = qz::Result<void, std::int64_t>;

// Shows one notification and waits for the verdict callback (or its drop).
struct Outcome {
    bool called = false;
    bool dropped = false;
    std::optional<Verdict> verdict;
};
// Does not run the loop itself, so callers follow up with pump_until on `called`. The outcome is
// shared with the callback, so an answer that comes after the caller has gone still writes to live
// memory.
std::shared_ptr<Outcome> show(Notifier& n, std::string title, std::string body, bool sound) {
    auto out = std::make_shared<Outcome>();
    struct Drop {
        std::shared_ptr<Outcome> out;
        ~Drop() {
            if (!out->called)
                out->dropped = true;
        }
    };
    auto drop = std::make_shared<Drop>(Drop{out});
    n.show({"id", std::move(title), std::move(body), sound}, [out, drop](Verdict v) {
        out->called = true;
        // Set together with `called`, so tests may dereference the verdict once they have seen
        // that flag.
        out->verdict = std::move(v);
    });
    return out;
}

// GoogleTest makes a new fixture for each test, so the installed layout is in place before each
// body runs.
class LinuxAlerts : public ::testing::Test {
protected:
    Installed installed_;
};

TEST_F(LinuxAlerts, NotifyCarriesTheNotificationExactly) {
    configure("ok", false);
    Notifier notifier(installed_.executable(), "net.tamsel.kelvo");
    ASSERT_TRUE(notifier.installed());
    auto a = show(notifier, "#dev · Kim", "a < b & \"c\" 'd'", true);
    ASSERT_TRUE(pump_until([&] { return a->called; }));
    EXPECT_TRUE(*a->verdict);
    // Sent only after the first verdict, which fixes the order of the two recorded calls compared
    // below.
    auto b = show(notifier, "주제 대화 · Kim", "본문", false);
    ASSERT_TRUE(pump_until([&] { return b->called; }));

    // Two notifications but a single capability query: the notifier has to remember the server's
    // answer.
    EXPECT_EQ(calls("GetCapabilities").size(), 1) << "asked once";
    const auto notes = calls("Notify");
    ASSERT_EQ(notes.size(), 2);
    const auto first = notes[0].toObject();
    EXPECT_EQ(first["app_name"].toString(), "Norvale Kelvo");
    // Zero asks for a new notification instead of replacing an earlier one.
    EXPECT_EQ(first["replaces_id"].toInt(), 0);
    EXPECT_EQ(first["app_icon"].toString(), "");
    EXPECT_EQ(first["summary"].toString(), QString::fromUtf8("#dev · Kim"));
    EXPECT_EQ(first["body"].toString(), "a < b & \"c\" 'd'") << "plain text when the server renders none";
    EXPECT_EQ(first["actions"].toArray().size(), 0);
    // Comparing the whole object also proves that no further hint is sent. With sound the hint
    // names the theme sound; without it, suppress-sound keeps the server from playing its own.
    EXPECT_EQ(first["hints"].toObject(), (QJsonObject{{"sound-name", "message-new-instant"}}));
    // -1 leaves the display time to the server.
    EXPECT_EQ(first["expire"].toInt(), -1);
    const auto second = notes[1].toObject();
    EXPECT_EQ(second["summary"].toString(), QString::fromUtf8("주제 대화 · Kim"));
    EXPECT_EQ(second["hints"].toObject(), (QJsonObject{{"suppress-sound", true}}));
}

TEST_F(LinuxAlerts, BodyIsEscapedWhereTheServerRendersMarkup) {
    configure("ok", true);
    Notifier notifier(installed_.executable(), "net.tamsel.kelvo");
    auto a = show(notifier, "<b>Kim</b> & co", "<a href='x'>\"hi\"</a> & bye", true);
    ASSERT_TRUE(pump_until([&] { return a->called; }));
    const auto note = calls("Notify")[0].toObject();
    EXPECT_EQ(note["summary"].toString(), "<b>Kim</b> & co") << "the summary is plain text";
    // All five special characters are escaped, the ampersand included: "& bye" becomes "&amp;
    // bye", while the same characters in the summary go out untouched.
    EXPECT_EQ(note["body"].toString(),
              "&lt;a href=&#39;x&#39;&gt;&quot;hi&quot;&lt;/a&gt; &amp; bye");
}

TEST_F(LinuxAlerts, ErrorRepliesCarryTheirCode) {
    struct Case {
        const char* mode;
        std::int64_t code;
    };
    // The expected numbers are QDBusError's enum values. Each mode gets a fresh notifier, so
    // nothing learnt from the previous server behaviour carries over.
    for (const Case c : {Case{"fail", 9 /* AccessDenied */}, Case{"badsig", 18 /* InvalidSignature */}}) {
        configure(c.mode, false);
        Notifier notifier(installed_.executable(), "net.tamsel.kelvo");
        auto a = show(notifier, "t", "b", true);
        ASSERT_TRUE(pump_until([&] { return a->called; })) << c.mode;
        ASSERT_FALSE(*a->verdict) << c.mode;
        EXPECT_EQ(a->verdict->error(), c.code) << c.mode;
    }
}

// notification_settings::show over the real notifier with the machine's clock, driven on a
// runtime thread while the Qt loop runs here.
Result<void, std::string> show_through_core(Notifier& notifier, std::chrono::milliseconds* took) {
    boost::asio::io_context io;
    // Keeps run() from returning while there is no work yet, as the thread may start before the
    // coroutine is spawned.
    auto guard = boost::asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });
    auto clock = client::gateway::steady_clock();
    const auto start = std::chrono::steady_clock::now();
    auto future = boost::asio::co_spawn(
        io, notification_settings::show(notifier, "t", "b", true, *clock), boost::asio::use_future);
    // The notifier's bus answers need this thread's loop, so the future is polled instead of
    // waited on. 15 s leaves room for the roughly 5 s the silent case takes.
    pump_until([&] { return future.wait_for(0s) == std::future_status::ready; }, 15s);
    *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    guard.reset();
    io.stop();
    // The thread runs `io`, so it has to end before that local is destroyed; stop() makes run()
    // return.
    runner.join();
    return future.get();
}

TEST_F(LinuxAlerts, VerdictTexts) {
    std::chrono::milliseconds took{};
    configure("fail", false);
    Notifier notifier(installed_.executable(), "net.tamsel.kelvo");
    auto failed = show_through_core(notifier, &took);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "macOS 알림을 요청하지 못했습니다. (오류 9)");

    configure("silent", false);
    auto silent = show_through_core(notifier, &took);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error(), alerts::texts::kUnconfirmed);
    // The window from 4.9 to 5.9 s brackets a limit of about five seconds: giving up early fails
    // the test as much as hanging on too long.
    EXPECT_GE(took, 4900ms) << "waits out the limit";
    EXPECT_LT(took, 5900ms);

    // This path lies outside the layout built by Installed. The notifier is created before
    // Configure, so the zero count below covers the refused show alone.
    Notifier outside("/usr/local/lib/norvale-kelvo", "net.tamsel.kelvo");
    configure("ok", false);
    auto refused = show_through_core(outside, &took);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), alerts::texts::kNotInstalled);
    EXPECT_EQ(calls().size(), 0) << "no bus call outside the installed program";
}

TEST_F(LinuxAlerts, PermissionIsTheServersAnswer) {
    configure("ok", false);
    Notifier notifier(installed_.executable(), "net.tamsel.kelvo");
    EXPECT_EQ(notifier.permission(false), "enabled");
    EXPECT_EQ(notifier.platform_name(), "linux");
    Notifier outside("/tmp/norvale-kelvo", "net.tamsel.kelvo");
    configure("ok", false);
    EXPECT_EQ(outside.permission(true), "unknown");
    EXPECT_EQ(calls().size(), 0);
    configure("silent", false);
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    // Asked from a second thread while this one sits in join() and runs no events, so the probe
    // has to reach its time limit without help from the main loop.
    std::thread pool([&] { answer = notifier.permission(false); });
    pool.join();
    EXPECT_EQ(answer, "unknown");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 4s) << "bounded by the probe's limit";
    EXPECT_LT(took, 6s);
}

TEST_F(LinuxAlerts, LauncherEntryCount) {
    configure("ok", false);
    LauncherBadge badge("net.tamsel.kelvo");
    // Zero must hide the count, and the largest 32-bit value shows that nothing turns negative on
    // the way.
    for (std::uint32_t count : {0u, 1u, 1234u, 4294967295u})
        ASSERT_TRUE(badge.set_count(count));
    ASSERT_TRUE(pump_until([&] { return calls("LauncherEntry.Update").size() == 4; }));
    const auto updates = calls("LauncherEntry.Update");
    // JSON numbers are read as doubles, which hold every 32-bit count exactly, so comparing for
    // equality is sound.
    const std::pair<double, bool> want[] = {{0, false}, {1, true}, {1234, true}, {4294967295.0, true}};
    for (int i = 0; i < 4; ++i) {
        const auto u = updates[i].toObject();
        EXPECT_EQ(u["app_uri"].toString(), "application://net.tamsel.kelvo.desktop");
        EXPECT_EQ(u["properties"].toObject()["count"].toDouble(), want[i].first);
        EXPECT_EQ(u["properties"].toObject()["count-visible"].toBool(), want[i].second);
    }
}

// A call to the tray item, which lives on this thread: sent without blocking, answered while
// the loop runs.
QDBusMessage call_item(const QString& item, const char* iface, const char* method, const QVariantList& args) {
    // An item is written as bus name plus object path: ":1.7/Item" splits into ":1.7" and "/Item",
    // the slash staying with the path.
    const auto slash = item.indexOf('/');
    auto m = QDBusMessage::createMethodCall(item.left(slash), item.mid(slash), iface, method);
    m.setArguments(args);
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(m, 5000);
    pump_until([&] { return pending.isFinished(); });
    return pending.reply();
}

// A StatusNotifierItem property, read over the bus like a panel would.
QDBusMessage item_property(const QString& item, const char* name) {
    return call_item(item, "org.freedesktop.DBus.Properties", "Get",
                     {QString("org.kde.StatusNotifierItem"), QString(name)});
}

// The first pixmap of IconPixmap a(iiay): width, height, ARGB32 bytes in network order.
struct Pixmap {
    int width = 0, height = 0;
    QByteArray bytes;
};
// Returns every pixmap of the reply, since the tray may offer several sizes and the caller picks
// the one it knows.
std::vector<Pixmap> pixmaps(const QDBusMessage& reply) {
    std::vector<Pixmap> out;
    // The property is wrapped twice: Get returns a variant, and inside it sits the still undecoded
    // argument that is read piece by piece below.
    const auto arg = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        Pixmap p;
        arg.beginStructure();
        arg >> p.width >> p.height >> p.bytes;
        arg.endStructure();
        out.push_back(p);
    }
    arg.endArray();
    return out;
}

QString tooltip_title(const QDBusMessage& reply) {
    // ToolTip (sa(iiay)ss): icon name, pixmaps, title, text.
    const auto arg = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    QString icon, title, text;
    arg.beginStructure();
    arg >> icon;
    // The pixmaps are of no interest here but must be read through, because the argument is
    // consumed in order and the title comes after them.
    arg.beginArray();
    while (!arg.atEnd()) {
        int w, h;
        QByteArray b;
        arg.beginStructure();
        arg >> w >> h >> b;
        arg.endStructure();
    }
    arg.endArray();
    arg >> title >> text;
    arg.endStructure();
    // Falls back to the text, so the check holds whichever of the two fields carries the tooltip.
    return title.isEmpty() ? text : title;
}

TEST_F(LinuxAlerts, TrayShowsTheTemplateIconAndActivates) {
    // A 32×32 icon: red, grey and a mixed pixel in rows.
    Rgba icon{32, 32, {}};
    for (std::uint32_t i = 0; i < 32 * 32; ++i) {
        const std::uint8_t px[3][4] = {{255, 0, 0, 255}, {128, 128, 128, 255}, {200, 100, 120, 200}};
        // The colour changes per row: pixels 0-31 are red, 32-63 grey, 64-95 mixed, then red
        // again. Rows that differ expose a shifted or flipped picture.
        const auto& p = px[(i / 32) % 3];
        icon.pixels.insert(icon.pixels.end(), p, p + 4);
    }
    // Also serves as the expected picture below, so this test checks how the icon travels over the
    // bus, not whether the conversion itself is right.
    const Rgba converted = alerts::template_of(icon);
    QtTray tray;
    int clicks = 0;
    std::vector<std::string> items;
    ASSERT_TRUE(tray.build(converted, "Norvale Kelvo", {{"open", "Norvale Kelvo 열기"}, {"quit", "종료"}},
                           [&](const std::string& id) { items.push_back(id); }, [&] { ++clicks; }));
    QString item;
    // Registration with the watcher needs the loop to run, so its list is polled until an item
    // turns up.
    ASSERT_TRUE(pump_until([&] {
        const auto r = control("Items").arguments().value(0).toStringList();
        if (!r.isEmpty())
            item = r.front();
        return !item.isEmpty();
    })) << "the tray registers with the watcher";

    EXPECT_EQ(tooltip_title(item_property(item, "ToolTip")), "Norvale Kelvo");
    bool found = false;
    for (const auto& p : pixmaps(item_property(item, "IconPixmap"))) {
        // Other sizes are scaled versions with no known pixels; `found` makes sure the loop did
        // not skip everything.
        if (p.width != 32 || p.height != 32)
            continue;
        found = true;
        ASSERT_EQ(p.bytes.size(), 32 * 32 * 4);
        for (int i = 0; i < 32 * 32; ++i) {
            const auto* argb = reinterpret_cast<const std::uint8_t*>(p.bytes.constData()) + i * 4;
            const auto* rgba = converted.pixels.data() + i * 4;
            // The bus format puts alpha first, the source last: an RGBA pixel {10, 20, 30, 200}
            // has to arrive as {200, 10, 20, 30}. Comparing single bytes keeps the check
            // independent of the machine's byte order.
            ASSERT_EQ((std::array{argb[0], argb[1], argb[2], argb[3]}),
                      (std::array{rgba[3], rgba[0], rgba[1], rgba[2]})) << "pixel " << i;
        }
    }
    EXPECT_TRUE(found) << "a 32×32 pixmap";

    ASSERT_TRUE(tray.set_tooltip("Norvale Kelvo · 안 읽은 멘션·DM·주제 답글 3개"));
    // Read again on each round, since the new text may reach the bus only after some events have
    // run.
    EXPECT_TRUE(pump_until([&] {
        return tooltip_title(item_property(item, "ToolTip")) ==
               QString::fromUtf8("Norvale Kelvo · 안 읽은 멘션·DM·주제 답글 3개");
    }));

    call_item(item, "org.kde.StatusNotifierItem", "Activate", {0, 0});
    EXPECT_TRUE(pump_until([&] { return clicks == 1; })) << "a click shows the window";
    // Activation must go to the click callback only, never through the menu's.
    EXPECT_TRUE(items.empty());
}

TEST_F(LinuxAlerts, IdleSecondsFromTheDisplay) {
    // Two different positions guarantee a real movement, even if the pointer already stood on one
    // of them.
    ASSERT_EQ(std::system("xdotool mousemove 10 10 && xdotool mousemove 20 20"), 0);
    XIdle idle;
    auto s = idle.seconds_since_input();
    ASSERT_TRUE(s) << s.error();
    EXPECT_GE(*s, 0.0);
    EXPECT_LT(*s, 5.0) << "input just now";

    // Copied into a string, because the pointer from getenv may no longer be valid after unsetenv.
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    XIdle none;
    auto missing = none.seconds_since_input();
    // Restored before the result is checked, so later tests find the display whatever the outcome.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(missing) << "no display: the system cannot tell";
}

} // namespace
} // namespace qz::desktop::platform::qt

int main(int argc, char** argv) {
    // Lives for the whole run: the event loop, the tray and the bus calls of the tests depend on
    // it. It is destroyed when main returns, which is after the leak check.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Kept in a variable so that the leak check can run between the tests and the return.
    const int status = RUN_ALL_TESTS();
#if QZ_LEAK_CHECKED
    // The leak check runs while the display is still open: closing it unloads the system's GL
    // driver, and a driver's leak reported after its unloading names no library that
    // scripts/lsan.supp could suppress.
    __lsan_do_leak_check();
#endif
    return status;
}
