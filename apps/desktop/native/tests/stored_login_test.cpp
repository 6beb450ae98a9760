/*
 * Drives save_login, load_stored, clear_stored and last_server against a real temporary folder and
 * a fake credential store, and checks both sides after a call. A login has two halves:
 * "session.id" holds the 16 raw bytes of a UUID, and the store entry whose account is that UUID's
 * text holds the server address and token as JSON. "last_server" keeps the address alone and
 * outlives the login. Failures are scripted through the fake, or by putting a folder where a file
 * belongs and the reverse.
 */
#include "session/stored_login.hpp"

#include "app/logging.hpp"
#include "door/credentials.hpp"
#include "qz/protocol/uuid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qz::desktop::session {
namespace {

namespace fs = std::filesystem;
using door::FakeCredentials;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr std::string_view kService = "net.tamsel.kelvo";
constexpr std::string_view kServer = "https://localhost:8443";

// A file that cannot be opened reads as "", so a match with non-empty text also shows that the
// file exists.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The parent folder must exist: a stream creates the file, not the folder, and fails silently
// here.
void put(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask drops the file type bits, so a regular file's 0100600 compares equal to 0600. When
    // stat fails, the zeroed struct gives 0, which no check here accepts.
    return st.st_mode & 0777;
}

class StoredLogin : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qz-login-" + protocol::to_string(protocol::uuid_v4()));
        folder_ = root_ / "config" / "net.tamsel.kelvo"; // created by the first write
        // Points at the fixture's own store_, so a test sees what a call stored and can make the
        // next call fail.
        place_ = LoginPlace{folder_, &store_, std::string(kService)};
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path id_file() const { return folder_ / "session.id"; }
    // The entry the current "session.id" names, as the fake holds it.
    std::string account_of_id_file() const {
        // The file holds raw bytes while the store's account is text, so the bytes go through a
        // Uuid before the two can be compared.
        const auto bytes = slurp(id_file());
        protocol::Uuid id;
        EXPECT_EQ(bytes.size(), 16u);
        std::copy(bytes.begin(), bytes.end(), id.bytes.begin());
        return protocol::to_string(id);
    }
    // Builds both halves by hand instead of through save_login, so that the secret can be text
    // that save_login would not write.
    void plant_entry(std::string secret) {
        fs::create_directories(folder_);
        const auto id = protocol::uuid_v7();
        put(id_file(), std::string(id.bytes.begin(), id.bytes.end()));
        store_.set_entries({{std::string(kService), protocol::to_string(id), std::move(secret)}});
    }

    fs::path root_, folder_;
    FakeCredentials store_;
    LoginPlace place_;
};

TEST_F(StoredLogin, SaveWithAutoLoginStoresOneEntryNamedBySessionIdAndRestoresIt) {
    ASSERT_TRUE(save_login(place_, kServer, "tok-1", true));
    auto entries = store_.entries();
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_EQ(entries[0].service, kService);
    EXPECT_EQ(entries[0].account, account_of_id_file());
    // The secret is compared as exact text, which fixes the field order and the absence of blanks,
    // not just the values.
    EXPECT_EQ(entries[0].secret, R"({"server_url":"https://localhost:8443","token":"tok-1"})");
    // The version sits in the upper half of byte 6: a byte of 0x7c shifted right by 4 gives 7.
    EXPECT_EQ(protocol::parse_uuid(entries[0].account).value().bytes[6] >> 4, 7); // time-ordered
    EXPECT_EQ(slurp(folder_ / "last_server"), kServer);
    EXPECT_EQ(mode_of(id_file()), 0600u);
    EXPECT_EQ(mode_of(folder_ / "last_server"), 0600u);
    // Nothing but the two files: no temporary left behind, no token in a file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) {
        names.push_back(e.path().filename().string());
        EXPECT_EQ(slurp(e.path()).find("tok-1"), std::string::npos);
    }
    // Unordered, because a directory iterator promises no order.
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("session.id", "last_server"));

    auto loaded = load_stored(place_);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (StoredSession{std::string(kServer), "tok-1"}));

    // A second save replaces the entry under a new id; a save without automatic login
    // removes it and keeps only the new address.
    const auto first = entries[0].account;
    ASSERT_TRUE(save_login(place_, kServer, "tok-2", true));
    entries = store_.entries();
    ASSERT_THAT(entries, SizeIs(1));
    // A new id for the same server shows that the entry is replaced, not updated in place.
    EXPECT_NE(entries[0].account, first);
    EXPECT_EQ(entries[0].account, account_of_id_file());

    ASSERT_TRUE(save_login(place_, "https://other.example", "tok-3", false));
    EXPECT_THAT(store_.entries(), IsEmpty());
    EXPECT_FALSE(fs::exists(id_file()));
    EXPECT_EQ(slurp(folder_ / "last_server"), "https://other.example");
    // The outer result is a success and the optional inside it is empty: having no login is not an
    // error.
    EXPECT_EQ(load_stored(place_).value(), std::nullopt);
}

TEST_F(StoredLogin, HalfPresentOrForeignStateReadsAsNothingStoredAndRepairsItself) {
    struct Case {
        const char* name;
        std::string id_bytes;
        bool entry;
    };
    // A usable id is exactly 16 bytes, so 15 and 17 test both sides of the limit. The last case
    // has the right length but names an entry the store does not hold.
    const Case cases[] = {
        {"15 bytes", std::string(15, 'a'), false},
        {"17 bytes", std::string(17, 'a'), false},
        {"empty", "", false},
        {"entry deleted by hand", std::string(16, 'b'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder_);
        put(id_file(), c.id_bytes);
        // The older file is planted again for each case, since the load before it has removed it.
        put(folder_ / "session.json", R"({"token":"old"})");
        auto loaded = load_stored(place_);
        ASSERT_TRUE(loaded) << loaded.error().message;
        EXPECT_EQ(*loaded, std::nullopt);
        // Loading does the repair itself: an id that leads nowhere is deleted, so the next load
        // starts from an empty state.
        EXPECT_FALSE(fs::exists(id_file()));
        EXPECT_FALSE(fs::exists(folder_ / "session.json"));
    }
}

TEST_F(StoredLogin, SecretThatIsNoStoredSessionIsAnError) {
    struct Case {
        const char* secret;
        const char* message; // empty: any text
        bool ok;
    };
    // An unknown field is ignored, while a missing or repeated one is refused by name. Bytes that
    // are not UTF-8 are reported as a store failure instead of a parse error.
    const Case cases[] = {
        {R"({"server_url":"s","token":"t","extra":1})", "", true},
        {R"({"server_url":"s"})", "missing field `token`", false},
        {R"({"server_url":"s","token":"t","token":"u"})", "duplicate field `token`", false},
        {"not json", "", false},
        {"\xff\xfe", "automatic login credential store unavailable", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secret);
        plant_entry(c.secret);
        auto loaded = load_stored(place_);
        EXPECT_EQ(loaded.has_value(), c.ok);
        if (!c.ok) {
            if (*c.message) {
                EXPECT_THAT(loaded.error().message, ::testing::HasSubstr(c.message));
            }
            // Unlike an id without an entry, which loading deletes, an id whose entry exists but
            // cannot be parsed is kept.
            EXPECT_TRUE(fs::exists(id_file())); // an unreadable login stays for the user to fix
        }
    }
}

TEST_F(StoredLogin, CredentialStoreFailures) {
    // Store refuses: the old login is gone all the same and no half-written one remains.
    ASSERT_TRUE(save_login(place_, kServer, "old", true));
    // The chosen failure stays on until the next set_fail, so each step below sets its own before
    // the call it tests.
    store_.set_fail(FakeCredentials::Fail::store);
    auto saved = save_login(place_, kServer, "new", true);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, kVaultUnavailable);
    // Empty means that the "old" entry was removed too, although storing "new" was refused.
    EXPECT_THAT(store_.entries(), IsEmpty());
    EXPECT_FALSE(fs::exists(id_file()));

    // Read refused: an error, and the id stays.
    store_.set_fail(FakeCredentials::Fail::none);
    ASSERT_TRUE(save_login(place_, kServer, "tok", true));
    // Set only after the save, so that there is a complete login whose secret cannot be read.
    store_.set_fail(FakeCredentials::Fail::read);
    auto loaded = load_stored(place_);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, kVaultUnavailable);
    EXPECT_TRUE(fs::exists(id_file()));

    // Delete refused: the file is gone first, the entry stays, the caller hears of it.
    store_.set_fail(FakeCredentials::Fail::remove);
    auto cleared = clear_stored(place_);
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().message, kVaultUnavailable);
    EXPECT_FALSE(fs::exists(id_file()));
    // The entry that stays is no longer named by any file, so a later load would find nothing
    // stored.
    EXPECT_THAT(store_.entries(), SizeIs(1));

    // No store at all.
    LoginPlace none{folder_, nullptr, std::string(kService)};
    EXPECT_EQ(save_login(none, kServer, "t", true).error().message, kVaultUnavailable);
    // Only automatic login needs a store. The id file is already gone at this point, so there is
    // no old entry to remove either.
    EXPECT_TRUE(save_login(none, kServer, "t", false));
}

TEST_F(StoredLogin, SessionIdWriteFailureTakesTheNewEntryBack) {
    // The moment the entry is stored, something takes the place of "session.id".
    store_.on_change([&](std::string_view call, auto, auto) {
        if (call == "credential_stored")
            fs::create_directories(id_file() / "blocker");
    });
    // The hook above fires inside save_login, between storing the entry and writing the id. It
    // makes "session.id" a folder with something in it, which can be neither opened for writing
    // nor replaced by a file.
    fs::create_directories(folder_);
    auto saved = save_login(place_, kServer, "tok", true);
    ASSERT_FALSE(saved);
    // The entry was stored before the id failed, so an empty store shows that save_login removed
    // it again.
    EXPECT_THAT(store_.entries(), IsEmpty());
    // The address is not remembered for a login that failed.
    EXPECT_FALSE(fs::exists(folder_ / "last_server"));
}

TEST_F(StoredLogin, FolderFaults) {
    // The shell cannot name the folder.
    LoginPlace unnamed{unexpected(std::string("no configuration folder")), &store_,
                       std::string(kService)};
    // The folder's own error text reaches the caller unchanged. last_server can only answer an
    // optional, so there the error becomes nullopt.
    EXPECT_EQ(save_login(unnamed, kServer, "t", true).error().message, "no configuration folder");
    EXPECT_EQ(load_stored(unnamed).error().message, "no configuration folder");
    EXPECT_EQ(clear_stored(unnamed).error().message, "no configuration folder");
    EXPECT_EQ(last_server(unnamed), std::nullopt);

    // The folder is a file: every file operation fails with the system's text, also when run
    // with every right (root), and "last_server" answers nothing.
    fs::create_directories(folder_.parent_path());
    // Only the parent was created above, which leaves the folder's own name free for a plain file.
    put(folder_, "x");
    EXPECT_FALSE(save_login(place_, kServer, "t", false));
    EXPECT_THAT(load_stored(place_).error().message, ::testing::HasSubstr("Not a directory"));
    EXPECT_FALSE(clear_stored(place_));
    EXPECT_EQ(last_server(place_), std::nullopt);
    EXPECT_THAT(store_.entries(), IsEmpty());
}

TEST_F(StoredLogin, LastServerIsAnsweredAsStoredAndWritesNarrowRights) {
    fs::create_directories(folder_);
    // Blanks, line ends and slashes come back untouched, and an empty file answers an empty
    // string, not nullopt.
    for (const std::string text : {"  https://a.example/  ", "https://b.example\n", ""}) {
        put(folder_ / "last_server", text);
        EXPECT_EQ(last_server(place_), text);
    }
    // The byte 0xff never occurs in UTF-8, so the content cannot be handed out as text.
    put(folder_ / "last_server", "\xff");
    EXPECT_EQ(last_server(place_), std::nullopt);

    ::chmod((folder_ / "last_server").c_str(), 0644);
    // The file already exists with 0644. A mode given on creation would not change that, so the
    // save has to narrow the rights of an existing file as well.
    ASSERT_TRUE(save_login(place_, kServer, "t", false));
    EXPECT_EQ(mode_of(folder_ / "last_server"), 0600u);
}

TEST_F(StoredLogin, AFailedLastServerWriteIsLoggedOnceAndKeepsTheSignIn) {
    // Loggers made here keep the sink for the rest of the process: the stream must outlive them.
    static std::ostringstream out;
    // The static stream keeps its text when the test is repeated in one process, and old lines
    // would break the check for a single warning.
    out.str("");
    install_logging(LogFilter::from_env(nullptr), std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
    fs::create_directories(folder_ / "last_server" / "blocker"); // not a file: the write fails
    // The address is only a convenience: failing to write it neither fails the save nor undoes the
    // stored login, as the load below confirms.
    EXPECT_TRUE(save_login(place_, kServer, "tok", true));
    EXPECT_TRUE(load_stored(place_).value());
    // Flush before reading the stream. drop_all also takes the default logger away, so an unnamed
    // one without sinks replaces it and later tests log nowhere.
    spdlog::default_logger()->flush();
    spdlog::drop_all();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(""));
    const auto text = out.str();
    const std::string line = "qz_desktop_lib::session: could not remember the last server error=";
    const auto at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    // Searches backwards from the message, so "warn" must stand in front of it, where the level is
    // printed.
    EXPECT_NE(text.rfind("warn", at), std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text; // once
}

TEST_F(StoredLogin, ClearWithNothingStoredTouchesOnlyTheLegacyFile) {
    fs::create_directories(folder_);
    put(folder_ / "session.json", "{}");
    put(folder_ / "last_server", "keep");
    // Without "session.id" there is no account to delete, so clearing leaves this entry alone
    // instead of emptying the whole service.
    store_.set_entries({{std::string(kService), "orphan", "x"}});
    ASSERT_TRUE(clear_stored(place_));
    EXPECT_FALSE(fs::exists(folder_ / "session.json"));
    EXPECT_EQ(slurp(folder_ / "last_server"), "keep");
    EXPECT_THAT(store_.entries(), SizeIs(1));
}

} // namespace
} // namespace qz::desktop::session
