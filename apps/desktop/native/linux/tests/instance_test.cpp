/*
 * Runs LocalInstance, which lets one process per folder be the primary, in a temporary folder for
 * each test. claim decides the role and takes the handler for later starts; listen follows it and
 * succeeds just for a primary. The cases are a live first instance, files left by an ended one,
 * and a folder that does not exist.
 */
#include "linux/instance.hpp"
#include "qt_app.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qz::desktop::platform::SingleInstance;
using qz::desktop::platform::qt::LocalInstance;
using qz::desktop::platform::qt::testing::gui_app;
using qz::desktop::platform::qt::testing::spin_until;

namespace {

class Instance : public ::testing::Test {
protected:
    void SetUp() override { gui_app(); }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(Instance, SecondStartHandsOverToTheFirst) {
    LocalInstance first(dir_.path(), "net.tamsel.kelvo");
    int handed_over = 0;
    const auto role = first.claim([&](auto args, auto cwd) {
        EXPECT_TRUE(args.empty());
        EXPECT_TRUE(cwd.empty());
        ++handed_over;
    });
    ASSERT_TRUE(role);
    EXPECT_EQ(*role, SingleInstance::Role::primary);
    // Has to come before the second claim, since that claim is what knocks.
    ASSERT_TRUE(first.listen());

    LocalInstance second(dir_.path(), "net.tamsel.kelvo");
    const auto again =
        second.claim([](auto, auto) { FAIL() << "the second start never takes knocks"; });
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, SingleInstance::Role::secondary);
    // Both instances live on this thread, so the event loop must turn for the first to take the
    // knock.
    EXPECT_TRUE(spin_until([&] { return handed_over == 1; }));
    EXPECT_FALSE(second.listen());
}

TEST_F(Instance, LockOfADeadProcessAndItsSocketAreTakenOver) {
    LocalInstance probe(dir_.path(), "net.tamsel.kelvo");
    // A process that has ended leaves its lock and its socket file behind.
    QProcess gone;
    // The shell prints its own pid and ends, which gives a pid that no longer runs.
    gone.start("sh", {"-c", "echo $$"});
    ASSERT_TRUE(gone.waitForFinished());
    const QByteArray dead_pid = gone.readAllStandardOutput().trimmed();
    ASSERT_FALSE(dead_pid.isEmpty());
    {
        // The scope closes both files before claim looks at them; until then the pid could still
        // sit in QFile's buffer.
        QFile lock(probe.lock_path());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(dead_pid + "\nnorvale-kelvo\n\n");
        QFile sock(probe.socket_path());
        ASSERT_TRUE(sock.open(QIODevice::WriteOnly));
    }
    const auto role = probe.claim({});
    ASSERT_TRUE(role);
    EXPECT_EQ(*role, SingleInstance::Role::primary);
    EXPECT_TRUE(probe.listen());
}

TEST_F(Instance, UnwritableFolderIsAnError) {
    LocalInstance nowhere(dir_.path() + "/missing/folder", "net.tamsel.kelvo");
    const auto role = nowhere.claim({});
    ASSERT_FALSE(role);
    EXPECT_NE(role.error().find("instance lock"), std::string::npos);
}
