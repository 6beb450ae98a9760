#include "qz/client/files.hpp"
#include "support/text.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace qz::client;

namespace {

std::string repeat(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out.append(piece);
    return out;
}

// A fresh folder per test, removed afterwards.
class FilesInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("qz-files-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void touch(const std::string& name) { std::ofstream(dir_ / name).put('x'); }

    fs::path dir_;
};

} // namespace

TEST(SafeLocalName, HostileAndOrdinaryNames) {
    struct Case {
        std::string in, want;
    };
    const std::vector<Case> cases = {
        // Only the last component survives: no traversal, no absolute paths.
        {"../../etc/passwd", "passwd"},
        {"/etc/shadow", "shadow"},
        {"C:\\Users\\kim\\report.pdf", "report.pdf"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"dir/", "file"},
        {"..", "file"},
        {"...", "file"},
        {"", "file"},
        // Reserved and control characters become "_".
        {"a:b?c.txt", "a_b_c.txt"},
        {"a\"b*c<d>e|f", "a_b_c_d_e_f"},
        {"tab\there", "tab_here"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"bell\x07\x1f", "bell__"},
        {"del\x7f", "del_"},
        {"c1\xc2\x85\xc2\x9f", "c1__"},        // U+0085, U+009F
        {"\tlead", "_lead"},                 // a tab is replaced before trimming, so it stays
        // Blanks and dots at the ends.
        {"   .hidden", "hidden"},
        {"name. . .", "name"},
        {"\xe3\x80\x80wide\xc2\xa0", "wide"}, // U+3000 and U+00A0 are white space
        {"..two.dots", "two.dots"},
        // Device names: the part before the first dot, any case.
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"aux", "_aux"},
        {"Aux.tar.gz", "_Aux.tar.gz"},
        {"lpt9", "_lpt9"},
        {"NUL. ", "_NUL"},
        {"console.txt", "console.txt"},
        {"com10.txt", "com10.txt"},
        {"aux1", "aux1"},
        {"com0", "com0"},
        {"lpt10.txt", "lpt10.txt"},
        // Everything else stays, any script.
        {"회의록 3월.hwp", "회의록 3월.hwp"},
        {"emoji 🎉 (final).png", "emoji 🎉 (final).png"},
        // Broken UTF-8 becomes U+FFFD, never raw bytes.
        {"bad\xff\xc0name", "bad\xef\xbf\xbd\xef\xbf\xbdname"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::safe_local_name(c.in), c.want) << "input: " << c.in;
}

TEST(SafeLocalName, LongNamesFitTheFileSystemWithRoomForThePartialFile) {
    struct Case {
        std::string in;
        std::string want_suffix; // what the end of the result must be
    };
    const std::string korean = repeat("회의록", 60); // 540 bytes, 3 per character
    const std::vector<Case> cases = {
        {korean + ".pdf", ".pdf"},
        {korean, ""},
        {repeat("a", 300) + ".tar.gz", "a.gz"},
        {repeat("b", 300), "b"},
        // An "extension" too long to be one is cut like the rest.
        {"x." + korean, ""},
    };
    for (const auto& c : cases) {
        const std::string out = files::safe_local_name(c.in);
        EXPECT_LE(out.size(), files::kMaxNameBytes);
        EXPECT_GE(out.size(), files::kMaxNameBytes - 3) << out; // cut at the last boundary
        EXPECT_TRUE(qz::test::valid_utf8(out)) << out;
        EXPECT_TRUE(out.ends_with(c.want_suffix)) << out;
    }
    // The cut end is an end like any other: no trailing blanks or dots.
    EXPECT_EQ(files::safe_local_name("a" + repeat(" ", 300) + "z"), "a");
    EXPECT_EQ(files::safe_local_name("a" + repeat("\xe3\x80\x80", 100) + "z"), "a");
    EXPECT_EQ(files::safe_local_name(". " + repeat(" ", 300) + "z"), "file");
    // Names that fit are left alone; a short extension survives the cut.
    EXPECT_EQ(files::safe_local_name(repeat("가", 82) + ".txt"), repeat("가", 82) + ".txt");
    EXPECT_EQ(files::safe_local_name(repeat("가", 83) + ".x"), repeat("가", 82) + ".x");
}

TEST_F(FilesInFolder, UniquePathCandidates) {
    struct Case {
        std::vector<std::string> present; // added to the folder before the row's check
        std::string name, want;
    };
    const std::vector<Case> cases = {
        {{}, "report.pdf", "report.pdf"},
        {{"report.pdf"}, "report.pdf", "report (1).pdf"},
        {{"report (1).pdf"}, "report.pdf", "report (2).pdf"},
        {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar (1).gz"},
        {{"README"}, "README", "README (1)"},
        // A partial file alone keeps its final name taken.
        {{"a.txt.part"}, "a.txt", "a (1).txt"},
        // The name is made safe first, so the result stays inside the folder.
        {{"passwd"}, "../../etc/passwd", "passwd (1)"},
        {{"_con.txt"}, "con.txt", "_con (1).txt"},
    };
    for (const auto& c : cases) {
        for (const auto& f : c.present)
            touch(f);
        const fs::path got = files::unique_path(dir_, c.name);
        EXPECT_EQ(got, dir_ / c.want) << c.name;
    }
}

TEST_F(FilesInFolder, UniquePathCandidatesOfLongNamesStillFit) {
    const std::string name = repeat("보고서", 30) + ".pdf"; // 274 bytes
    for (int k = 0; k < 12; ++k) {
        const fs::path p = files::unique_path(dir_, name);
        const std::string leaf = p.filename();
        EXPECT_LE(leaf.size(), files::kMaxNameBytes);
        EXPECT_TRUE(qz::test::valid_utf8(leaf));
        if (k > 0) {
            EXPECT_TRUE(leaf.ends_with(" (" + std::to_string(k) + ").pdf")) << leaf;
        }
        // The name and its partial file can both really be created.
        ASSERT_TRUE(std::ofstream(p).good()) << leaf;
        ASSERT_TRUE(std::ofstream(files::part_path(p)).good()) << leaf;
    }
}

TEST(PartPath, AppendsPartAfterTheExtension) {
    EXPECT_EQ(files::part_path("/d/report.pdf"), fs::path("/d/report.pdf.part"));
    EXPECT_EQ(files::part_path("notes"), fs::path("notes.part"));
}

TEST(GuessContentType, ByExtensionIgnoringCase) {
    struct Case {
        const char* path;
        const char* want;
    };
    const Case cases[] = {
        {"x.pdf", "application/pdf"},
        {"x.PDF", "application/pdf"},
        {"/some/dir/photo.JpG", "image/jpeg"},
        {"a.tar.gz", "application/gzip"},
        {"clip.mp4", "video/mp4"},
        {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"notes.txt", "text/plain"},
        {"Makefile", "application/octet-stream"},
        {".bashrc", "application/octet-stream"},
        {"dir/.png", "application/octet-stream"},
        {"x.unknownext", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"dot.dir/noext", "application/octet-stream"},
        {"bad.\xff\xfe", "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::guess_content_type(c.path), c.want) << c.path;
}

TEST_F(FilesInFolder, ReserveCreatesAnEmptyPartialFileThatIsNotExecutable) {
    ::umask(0);
    auto got = files::reserve_path(dir_, "setup.sh");
    ::umask(022);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, dir_ / "setup.sh");
    EXPECT_FALSE(fs::exists(*got)); // only the partial file exists until the data is complete
    const fs::path part = files::part_path(*got);
    ASSERT_TRUE(fs::is_regular_file(part));
    EXPECT_EQ(fs::file_size(part), 0u);
    const auto perms = fs::status(part).permissions();
    EXPECT_EQ(perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
              fs::perms::none);
    EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);

    // The next reservation of the same name steers around it.
    auto second = files::reserve_path(dir_, "setup.sh");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, dir_ / "setup (1).sh");
}

TEST_F(FilesInFolder, ReserveSkipsNamesThatCannotBeClaimed) {
    // A dangling link at the partial file's path: a check that follows links calls it free,
    // but creating through it must not happen.
    fs::create_symlink(dir_ / "elsewhere", dir_ / "a.txt.part");
    // A dangling link at the destination would make the final rename fail.
    fs::create_symlink(dir_ / "elsewhere", dir_ / "a (1).txt");
    auto got = files::reserve_path(dir_, "a.txt");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, dir_ / "a (2).txt");
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

TEST_F(FilesInFolder, ReserveReportsTheSystemError) {
    auto got = files::reserve_path(dir_ / "missing-folder", "a.txt");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), std::errc::no_such_file_or_directory);
}

TEST_F(FilesInFolder, ConcurrentReservationsOfOneNameGetDifferentFiles) {
    constexpr int kThreads = 16;
    constexpr int kRounds = 4;
    std::vector<fs::path> got(kThreads * kRounds);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            for (int r = 0; r < kRounds; ++r) {
                auto p = files::reserve_path(dir_, "report.pdf");
                if (p)
                    got[t * kRounds + r] = *p;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    const std::set<fs::path> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), got.size());
    EXPECT_FALSE(distinct.contains(fs::path{}));
    EXPECT_TRUE(distinct.contains(dir_ / "report.pdf"));
    EXPECT_TRUE(distinct.contains(dir_ / ("report (" + std::to_string(got.size() - 1) + ").pdf")));
}
