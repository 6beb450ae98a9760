/*
 * Feeds window events to on_window_event and checks two records: the requests made to the
 * platform, read with platform_lines(), and the events sent to the page, read with page->lines().
 * Each test builds its own AppFixture, so neither record carries over from another test. The drop
 * tests also need real files on disk, because the result depends on what each dropped path turns
 * out to be.
 */
#include "app/window.hpp"
#include "support/app_fixture.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace qz::desktop {
namespace {

namespace fs = std::filesystem;
using Kind = platform::WindowEvent::Kind;

TEST(MainWindow, CloseHidesAndShowBringsItBack) {
    testing::AppFixture f;
    EXPECT_EQ(on_window_event(f.app, f.window, {Kind::close_requested, {}}),
              platform::CloseAction::prevent);
    show_main_window(f.app);
    EXPECT_EQ(f.platform_lines(), "{\"platform\":\"window_hide\",\"label\":\"main\"}\n"
                                  "{\"platform\":\"window_unminimize\",\"label\":\"main\"}\n"
                                  "{\"platform\":\"window_show\",\"label\":\"main\"}\n"
                                  "{\"platform\":\"window_focus\",\"label\":\"main\"}\n");
    // Other windows close; a missing main window is no error.
    door::FakeWindow other(f.harness, "other");
    EXPECT_EQ(on_window_event(f.app, other, {Kind::close_requested, {}}),
              platform::CloseAction::proceed);
    f.shell.missing = true;
    show_main_window(f.app);
    // A failed request does not stop the next one.
    f.shell.missing = false;
    // The failure hits the first request, unminimize, which then leaves no line, while show and
    // focus still follow. Clearing platform_out removes the lines of the earlier calls, so the
    // expectation covers this call only.
    f.window.answers().fail_next("busy");
    f.platform_out.str("");
    show_main_window(f.app);
    EXPECT_EQ(f.platform_lines(), "{\"platform\":\"window_show\",\"label\":\"main\"}\n"
                                  "{\"platform\":\"window_focus\",\"label\":\"main\"}\n");
}

class Drops : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("qz-drops-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "folder");
        // Each file holds its own name as content, so a.txt is 5 bytes long; the size check below
        // relies on that.
        for (const char* n : {"a.txt", "b.png", "c"})
            std::ofstream(dir_ / n) << n;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(Drops, FoldersAndVanishedPathsGiveNoDroppedEvent) {
    testing::AppFixture f;
    on_window_event(f.app, f.window, {Kind::drag_enter, {}});
    on_window_event(f.app, f.window, {Kind::drag_over, {}});
    // One path is a directory and the other was never created, so no file remains to report and
    // the drop only ends the drag.
    on_window_event(f.app, f.window, {Kind::drop, {dir_ / "folder", dir_ / "gone"}});
    EXPECT_EQ(f.page->lines(),
              (std::vector<std::string>{R"({"event":"files://drag","payload":true})",
                                        R"({"event":"files://drag","payload":false})"}));
}

TEST_F(Drops, RegularFilesAreRegisteredInOrderAfterTheDragEnds) {
    testing::AppFixture f;
    // The order c, a.txt, b.png is not alphabetical, so sorting the paths would fail the checks
    // below.
    on_window_event(f.app, f.window,
                    {Kind::drop, {dir_ / "c", dir_ / "a.txt", dir_ / "folder", dir_ / "b.png"}});
    const auto lines = f.page->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"event":"files://drag","payload":false})");
    auto doc = protocol::json::Document::parse(lines[1]).value();
    ASSERT_EQ(doc.find("event")->as_string(), "files://dropped");
    const auto& files = doc.find("payload")->as_array();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].find("name")->as_string(), "c");
    EXPECT_EQ(files[1].find("name")->as_string(), "a.txt");
    EXPECT_EQ(files[2].find("name")->as_string(), "b.png");
    EXPECT_EQ(files[1].find("size")->as_u64(), 5u);
    on_window_event(f.app, f.window, {Kind::drag_leave, {}});
    EXPECT_EQ(f.page->lines().back(), R"({"event":"files://drag","payload":false})");
}

} // namespace
} // namespace qz::desktop
