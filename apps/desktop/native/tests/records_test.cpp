/*
 * Tests the small records behind the file commands: the send mode, the restart target with its
 * rule for reusing a file, and the helpers for dropped paths and offer lists. The reuse tests
 * share a fixture that builds a real file with a target and an entry that agree on it, then break
 * one condition at a time. They work on a real temporary directory, as the rule looks at the file
 * on disk.
 */
#include "commands/records.hpp"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::desktop::commands {
namespace {

namespace fs = std::filesystem;
namespace json = protocol::json;

TEST(SendMode, ReadsTheTwoNamesOnly) {
    EXPECT_EQ(json::from_parsed<SendMode>(json::Document::parse(R"("server")").value()).value(),
              SendMode::server);
    EXPECT_EQ(json::from_parsed<SendMode>(json::Document::parse(R"({"p2p":null})").value()).value(),
              SendMode::p2p);
    EXPECT_FALSE(
        json::from_parsed<SendMode>(json::Document::parse(R"("Server")").value()).has_value());
    EXPECT_FALSE(json::from_parsed<SendMode>(json::Document::parse("1").value()).has_value());
}

TEST(RestartTarget, ThreadIsOptionalTheFlagIsNot) {
    // One id serves each UUID field, since this test looks at which members are required and not
    // at how they relate.
    const std::string id = "\"7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2\"";
    const std::string file =
        R"("file":{"offer_id":)" + id + R"(,"filename":"a","content_type":"x","size":1})";
    // This input has an unknown member and no thread_id; neither stops the parse, and the missing
    // thread reads as nullopt.
    auto t = json::from_parsed<RestartTarget>(
        json::Document::parse("{\"channel_id\":" + id + ",\"message_id\":" + id + ",\"owner_id\":" +
                              id + ",\"also_in_channel\":false,\"unknown\":1," + file + "}")
            .value());
    ASSERT_TRUE(t.has_value()) << t.error().to_string();
    EXPECT_FALSE(t->thread_id.has_value());
    auto no_flag = json::from_parsed<RestartTarget>(
        json::Document::parse("{\"channel_id\":" + id + ",\"message_id\":" + id +
                              ",\"owner_id\":" + id + "," + file + "}")
            .value());
    ASSERT_FALSE(no_flag.has_value());
    EXPECT_EQ(no_flag.error().message, "missing field `also_in_channel`");
}

class Reusable : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("qz-reusable-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = dir_ / "a.txt";
        // The temporary stream closes at the end of this statement, so the modification time read
        // below is final. The three bytes match both sizes of 3.
        std::ofstream(path_) << "abc";
        target_.channel_id = protocol::uuid_v4();
        target_.also_in_channel = true;
        target_.file.filename = "a.txt";
        target_.file.size = 3;
        entry_.path = path_;
        entry_.filename = "a.txt";
        entry_.size = 3;
        entry_.upload =
            client::p2p::UploadTarget{target_.channel_id, std::nullopt, true, mtime(path_)};
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Keeps the nanoseconds of the file time, because reusable() refuses an entry whose stored
    // time is off by even one.
    static client::p2p::SystemTime mtime(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return client::p2p::SystemTime(
            std::chrono::duration_cast<client::p2p::SystemTime::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) +
                std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    }

    fs::path dir_, path_;
    RestartTarget target_;
    client::p2p::SharedFile entry_;
};

TEST_F(Reusable, OnlyTheUntouchedFileInTheSamePlace) {
    EXPECT_TRUE(target_.reusable(entry_));
    // Works on copies, so changes do not pile up and each line below proves that its one
    // difference is enough to refuse reuse.
    const auto differs = [&](auto change) {
        auto t = target_;
        auto e = entry_;
        change(t, e);
        return !t.reusable(e);
    };
    EXPECT_TRUE(differs([](auto&, auto& e) { e.upload.reset(); }));
    EXPECT_TRUE(differs([](auto& t, auto&) { t.channel_id = protocol::uuid_v4(); }));
    EXPECT_TRUE(differs([](auto& t, auto&) { t.thread_id = protocol::uuid_v4(); }));
    EXPECT_TRUE(differs([](auto& t, auto&) { t.also_in_channel = false; }));
    EXPECT_TRUE(differs([](auto& t, auto&) { t.file.filename = "A.txt"; }));
    EXPECT_TRUE(differs([](auto& t, auto&) { t.file.size = 4; }));
    EXPECT_TRUE(differs([](auto&, auto& e) { e.upload->modified += std::chrono::nanoseconds(1); }));
    EXPECT_TRUE(differs([](auto&, auto& e) { e.path = e.path.string() + ".gone"; }));
}

TEST_F(Reusable, SavedAgainOrReplacedByAFolderIsNot) {
    // Same name and size, newer modification time.
    struct timespec times[2] = {
        {0, UTIME_OMIT}, {entry_.upload->modified.time_since_epoch().count() / 1000000000 + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    EXPECT_FALSE(target_.reusable(entry_));
    // A folder now has the file's name, so a check that the path exists would not be enough.
    fs::remove(path_);
    fs::create_directory(path_);
    EXPECT_FALSE(target_.reusable(entry_));
}

TEST_F(Reusable, FollowsLinks) {
    const auto link = dir_ / "link.txt";
    fs::create_symlink(path_, link);
    // The stored time is that of the file behind the link, so this passes because the check looks
    // at the link's target.
    entry_.path = link;
    EXPECT_TRUE(target_.reusable(entry_));
}

TEST(ListSteps, PathsOfferIdsAndPruning) {
    // Plain absolute paths are taken as they are; file URLs need an empty host or localhost and
    // are percent-decoded. Relative paths, other hosts and schemes, a cut-off escape and an
    // encoded NUL are dropped without an error.
    EXPECT_EQ(
        local_paths({"/tmp/a b", "file:///tmp/x%20y", "file://localhost/tmp/z", "file://host/tmp/q",
                     "relative", "file:///bad%2", "file:///nul%00", "https://x/y"}),
        (std::vector<fs::path>{"/tmp/a b", "/tmp/x y", "/tmp/z"}));
    const auto a = protocol::uuid_v4(), b = protocol::uuid_v4();
    // Ids come back in list order with repeats kept, while removal takes out both entries of the
    // repeated id.
    client::p2p::OfferList list = {{a, {}}, {b, {}}, {a, {}}};
    EXPECT_EQ(offer_ids(list), (std::vector<protocol::Uuid>{a, b, a}));
    remove_offer(list, a);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, b);
}

} // namespace
} // namespace qz::desktop::commands
