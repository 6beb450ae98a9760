/*
 * Drives run() with a recording shell in place of a real one and checks the exit code and what
 * start-up touched. Each test makes its own fixture, chooses through with() which single-instance
 * double goes into the Platform, and passes options() whose context factory can be swapped for a
 * failing one. The assertions then read the state the doubles kept.
 */
#include "app/run.hpp"
#include "support/app_fixture.hpp"

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <stdexcept>

namespace qz::desktop {
namespace {

// Records what start-up asked of the shell.
class RecordingShell final : public platform::Shell {
public:
    platform::Status build(const context::AppContext& c, platform::ShellHooks h) override {
        built = true;
        title = std::string(c.main_window.title);
        hooks = std::move(h);
        return platform::ok();
    }
    int run() override {
        ran = true;
        // 0 when the setup hook succeeds, 1 when it reports failure and 2 when no hook was handed
        // over, so a missing hook can't pass for a good start.
        return hooks.setup ? (hooks.setup() ? 0 : 1) : 2;
    }
    void quit(int) override {}
    platform::Window* window(std::string_view) override { return nullptr; }
    void post(std::function<void()> t) override { t(); }

    bool built = false, ran = false;
    std::string title;
    platform::ShellHooks hooks;
};

class SecondInstance final : public platform::SingleInstance {
public:
    qz::Result<Role, std::string> claim(HandOver) override { return Role::secondary; }
};

struct RunFixture : testing::AppFixture {
    RecordingShell recording;
    SecondInstance second;
    // Loggers made during a run keep its sink for the rest of the process: the stream must
    // outlive them.
    std::ostringstream& log = [] () -> std::ostringstream& {
        static std::ostringstream stream;
        // The stream is shared by every fixture in the process, so text from an earlier test is
        // cleared here.
        stream.str("");
        return stream;
    }();
    // The initialisers are positional and must keep the order Platform expects; only the instance
    // guard varies between tests.
    platform::Platform with(platform::SingleInstance& inst) {
        return platform::Platform{recording, schemes, inst,  opener, dialogs,     credentials,
                                  notifications, tray, badge, idle,  self_update, clock,
                                  icon,      page};
    }
    RunOptions options(std::function<context::AppContext()> make = context::make_door_context) {
        RunOptions o;
        o.make_context = std::move(make);
        o.log_sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
        return o;
    }
};

TEST(Run, StartsTheShellWithTheContextAndItsHooks) {
    RunFixture f;
    auto p = f.with(f.instance);
    EXPECT_EQ(run(p, f.options()), 0);
    EXPECT_TRUE(f.recording.built);
    EXPECT_TRUE(f.recording.ran);
    EXPECT_EQ(f.recording.title, "Norvale Kelvo");
    EXPECT_EQ(f.schemes.handlers().count("qzfile"), 1u);
}

TEST(Run, ASecondStartHandsOverAndBuildsNothing) {
    RunFixture f;
    auto p = f.with(f.second);
    EXPECT_EQ(run(p, f.options()), 0);
    EXPECT_FALSE(f.recording.built);
    EXPECT_TRUE(f.schemes.handlers().empty());
}

TEST(Run, AFailedContextEndsWith101AndOneLine) {
    RunFixture f;
    auto p = f.with(f.instance);
    ::testing::internal::CaptureStderr();
    // The explicit return type is needed: a lambda that only throws deduces void and would not
    // convert to the factory's std::function type.
    EXPECT_EQ(run(p, f.options([]() -> context::AppContext { throw std::runtime_error("bad glob"); })), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "the generated application context failed during creation\n");
    EXPECT_FALSE(f.recording.built);
}

} // namespace
} // namespace qz::desktop
