// The file registry, paste staging, preview cache and scheme paths, the progress throttle and
// the opening checks, on temporary folders (no server).
#include "files/files.hpp"
#include "files/install.hpp"
#include "files/opening.hpp"
#include "files/preview.hpp"
#include "files/transfers.hpp"
#include "paste/paste.hpp"
#include "support/app_fixture.hpp"
#include "support/temp_dir.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::desktop {
namespace {

namespace fs = std::filesystem;
namespace transfer = protocol::transfer;
using protocol::Uuid;

using testing::TempDir;
using testing::write_file;

// Views the characters in place without a copy, so the string behind the view must outlive the
// span; callers pass literals or locals that live through the append call.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// ---- Registry ----

TEST(FilesRegistry, RegistersRegularFilesOnlyInOrderWithFreshTokens) {
    TempDir d;
    write_file(d.path / "a.png", "12345");
    fs::create_directory(d.path / "folder");
    fs::create_symlink(d.path / "a.png", d.path / "link.txt");
    Files files;
    // The folder and the missing path are skipped without failing the call. The other three keep
    // their order, so got[0] is the first a.png, got[1] the link and got[2] the repeated a.png.
    const auto got = files.register_files(
        {d.path / "folder", d.path / "missing", d.path / "a.png", d.path / "link.txt", d.path / "a.png"});
    // Stops the test here on a wrong count, because the indexes below would read past the end.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, "a.png");
    EXPECT_EQ(got[0].size, 5u);
    EXPECT_EQ(got[0].content_type, "image/png");
    // A link keeps its own name and reports its target's size.
    EXPECT_EQ(got[1].name, "link.txt");
    EXPECT_EQ(got[1].size, 5u);
    EXPECT_EQ(got[1].content_type, "text/plain");
    // Registering the same path twice is not merged: each entry has its own token, and both tokens
    // resolve to the same path below.
    EXPECT_NE(got[0].token, got[2].token);
    auto both = files.resolve({got[0].token, got[2].token});
    ASSERT_TRUE(both);
    EXPECT_EQ((*both)[0].first, (*both)[1].first);
    EXPECT_TRUE(files.register_files({}).empty());
}

TEST(FilesRegistry, NamesThatAreNotUtf8ShowReplacementCharacters) {
    TempDir d;
    // The byte E9 opens a three-byte sequence in UTF-8, but a dot follows it, so the name is
    // invalid as text while still being a legal file name on Linux.
    const fs::path odd = d.path / std::string("caf\xE9.txt");
    write_file(odd, "x");
    Files files;
    const auto got = files.register_files({odd});
    ASSERT_EQ(got.size(), 1u);
    // EF BF BD is the UTF-8 form of U+FFFD, so the one bad byte becomes one replacement character
    // in the shown name.
    EXPECT_EQ(got[0].name, "caf\xEF\xBF\xBD.txt");
    EXPECT_EQ(files.resolve({got[0].token})->front().first, odd); // the exact bytes stay
}

TEST(FilesRegistry, ResolveFailsWholeOnAnyUnknownTokenAndForgetDropsTokens) {
    TempDir d;
    write_file(d.path / "a", "1");
    Files files;
    // Two tokens for one file let the test drop the first and show that the second still resolves.
    const auto a = files.register_files({d.path / "a"})[0].token;
    const auto b = files.register_files({d.path / "a"})[0].token;
    // The unknown token sits between two known ones, so a partial answer would show: the result
    // has to be an error, not a list of two.
    const auto r = files.resolve({a, protocol::uuid_v4(), b});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kTokenUnknown);
    // Forgetting a list with an unknown token in it is no error; the known token is still dropped.
    files.forget({a, protocol::uuid_v4()});
    EXPECT_FALSE(files.resolve({a}));
    EXPECT_TRUE(files.resolve({b}));
    // An empty list is a success with an empty result, not an unknown token.
    EXPECT_TRUE(files.resolve({})->empty());
    EXPECT_TRUE(fs::exists(d.path / "a")); // the user's own file is never touched
}

TEST(FilesRegistry, MoreThanFiveHundredEntriesAreDroppedBeforeTheNextRegistration) {
    TempDir d;
    write_file(d.path / "a", "1");
    Files files;
    // Repeats count as separate entries, so one small file is enough to fill the registry to 500.
    std::vector<fs::path> many(500, d.path / "a");
    const auto first = files.register_files(many);
    // The count is checked before the new entries go in and has to be above 500. This call finds
    // exactly 500, drops nothing and leaves 501, so the oldest token still resolves.
    files.register_files({d.path / "a"}); // 501 now, nothing dropped at 500
    EXPECT_TRUE(files.resolve({first[0].token}));
    // This call finds 501 entries and clears old ones first, which takes the first token with it.
    files.register_files({d.path / "a"});
    EXPECT_FALSE(files.resolve({first[0].token}));
}

// ---- Events and bookkeeping ----

struct Outlet {
    // Both callbacks take this lock before they append, so events and notes may come from
    // different threads.
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::string> notes;
    // The returned callbacks capture this, so the Outlet must not move and must outlive each emit
    // that goes through them.
    FilesOutlet make() {
        // Stores the event name, a space and the JSON payload as one string, which tests can
        // compare whole or search.
        return {[this](std::string_view e, std::string p) {
                    std::lock_guard g(mutex);
                    events.push_back(std::string(e) + " " + p);
                },
                [this](std::string t, std::string b) {
                    std::lock_guard g(mutex);
                    notes.push_back(t + ": " + b);
                }};
    }
};

// Fills the fields these tests do not check with fixed or fresh values, so calls differ in id,
// direction and name.
transfer::Started started(const Uuid& id, transfer::TransferDirection dir, std::string name) {
    return {id, transfer::TransferMode::server, dir, std::move(name), 3, std::nullopt, protocol::uuid_v4()};
}

TEST(FilesEvents, EveryEventIsForwardedAndOnlyFinishedReceivesNotify) {
    Files files;
    Outlet out;
    files.attach(out.make());
    // The stray id never gets a started event. Its progress and completion are still forwarded,
    // but it cannot notify, because a completion carries just the id and the file name comes from
    // the started event.
    const auto up = protocol::uuid_v4(), down = protocol::uuid_v4(), stray = protocol::uuid_v4();
    files.emit(started(up, transfer::TransferDirection::send, "up.txt"));
    files.emit(started(down, transfer::TransferDirection::receive, "down.txt"));
    files.emit(transfer::Progress{stray, 1, 2});
    files.emit(transfer::Completed{up});
    files.emit(transfer::Completed{down});
    files.emit(transfer::Completed{stray});
    EXPECT_EQ(out.events.size(), 6u);
    // Index 2 is the third emit. Comparing the whole string pins the event name, the key order and
    // the compact JSON form.
    EXPECT_EQ(out.events[2], "transfer://event {\"kind\":\"progress\",\"id\":\"" + protocol::to_string(stray) +
                                 "\",\"bytes\":1,\"total\":2}");
    // Three transfers completed, yet one note appears: the upload was a send and the stray has no
    // known direction or name.
    ASSERT_EQ(out.notes.size(), 1u);
    EXPECT_EQ(out.notes[0], "다운로드 완료: down.txt");
}

TEST(FilesEvents, DownloadedPathOnlyForACompletedTransferWhoseFileIsThere) {
    TempDir d;
    Files files;
    const auto ok = protocol::uuid_v4(), failed = protocol::uuid_v4();
    files.track(ok, Transfer{{}, d.path / "ok.txt", std::nullopt, std::nullopt});
    files.track(failed, Transfer{{}, d.path / "bad.txt", std::nullopt, std::nullopt});
    EXPECT_FALSE(files.downloaded_path(ok)); // still running: nothing at the destination
    // Both files now exist, so from here on the reported outcome is what tells the two transfers
    // apart.
    write_file(d.path / "ok.txt", "1");
    write_file(d.path / "bad.txt", "1");
    files.emit(transfer::Completed{ok});
    files.emit(transfer::Failed{failed, "x"});
    EXPECT_EQ(files.downloaded_path(ok), d.path / "ok.txt");
    EXPECT_FALSE(files.downloaded_path(failed));
    EXPECT_FALSE(files.downloaded_path(protocol::uuid_v4()));
    files.clear(); // finished downloads stay openable after sign-out
    EXPECT_EQ(files.downloaded_path(ok), d.path / "ok.txt");
    // The file is looked for at each call and not remembered from the completion, so deleting it
    // takes the path away again.
    fs::remove(d.path / "ok.txt");
    EXPECT_FALSE(files.downloaded_path(ok));
    EXPECT_FALSE(files.abort(ok)); // no task
}

// A cancel that comes between "started" and the task's abort handle is kept for the handle; a
// transfer whose data another part moves is not Files' to cancel.
TEST(FilesEvents, ACancelBeforeTheTaskIsSetAbortsItOnArrival) {
    boost::asio::io_context io;
    Files files;
    const auto id = protocol::uuid_v4(), foreign = protocol::uuid_v4();
    // The trailing true is a field that the tracked transfers of the test above leave at its
    // default. With it, abort accepts a cancel although no handle has been set.
    files.track(id, Transfer{{}, std::nullopt, std::nullopt, std::nullopt, true});
    // This transfer is known from its started event alone and was never tracked, so abort has to
    // return false for it.
    files.emit(transfer::Started{foreign, transfer::TransferMode::p2p, transfer::TransferDirection::receive,
                                 "x", 1, std::nullopt, protocol::uuid_v4()});
    EXPECT_TRUE(files.abort(id));
    EXPECT_FALSE(files.abort(foreign));

    // The hour-long wait cannot finish within the ten seconds given to the context below, so the
    // task can end in time only by being aborted.
    auto body = []() -> boost::asio::awaitable<int> {
        boost::asio::steady_timer wait(co_await boost::asio::this_coro::executor, std::chrono::hours(1));
        co_await wait.async_wait(boost::asio::use_awaitable);
        co_return 1;
    };
    auto task = files::Task<int>::spawn(io.get_executor(), body());
    // The cancel was accepted before this handle existed; handing it over has to abort the task at
    // once, with no second call to abort.
    files.set_abort(id, task.handle());
    // The outer optional says whether join returned at all, the inner one whether the body gave a
    // value. An aborted task leaves the outer set and the inner empty; a body that ran to its end
    // would give 1.
    std::optional<std::optional<int>> outcome;
    // The lambda itself is passed, not the result of calling it, so co_spawn keeps its captures
    // alive while the coroutine is suspended. The locals it refers to outlive run_for.
    boost::asio::co_spawn(io, [&]() -> boost::asio::awaitable<void> { outcome = co_await task.join(); },
                          boost::asio::detached);
    io.run_for(std::chrono::seconds(10)); // bounds a failure only: an aborted task ends at once
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->has_value());
}

TEST(FilesEvents, ProgressIsThrottledButTheFirstAndTheLastAlwaysGo) {
    auto files = std::make_shared<Files>();
    Outlet out;
    files->attach(out.make());
    // The emitter reads this variable through the lambda below, so the test moves time by hand and
    // needs no sleeping.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    files::ProgressEmitter progress(files, protocol::uuid_v4(), 100, [&] { return now; });
    progress(10); // first: at once
    progress(20);
    // At 199 ms after the first event the value 30 is dropped. One more millisecond makes exactly
    // 200, and 40 goes out, so the limit is inclusive.
    now += std::chrono::milliseconds(199);
    progress(30);
    now += std::chrono::milliseconds(1);
    progress(40); // 200 ms after the first
    // No time has passed since 40 was sent; this one goes only because it equals the total of 100.
    progress(100); // reaches the total
    // Being above the total does not count as reaching it again, so 120 falls under the throttle
    // and the event count stays at three.
    progress(120); // a grown file: past the total, within 200 ms
    ASSERT_EQ(out.events.size(), 3u);
    // The comma after the number matters: without it the search for 10 would also match 100.
    EXPECT_NE(out.events[0].find("\"bytes\":10,"), std::string::npos);
    EXPECT_NE(out.events[1].find("\"bytes\":40,"), std::string::npos);
    EXPECT_NE(out.events[2].find("\"bytes\":100,"), std::string::npos);
}

// ---- Paste staging ----

TEST(PasteStaging, ChunksInOrderMakeTheTokenResolve) {
    TempDir d;
    Files files;
    // Two full chunks and three bytes more, so the upload takes three appends and ends with a
    // short one.
    const std::uint64_t size = 2 * paste::kMaxChunk + 3;
    auto token = files.with_staging([&](paste::Staging& s) { return s.begin(d.path / "u", "a/b\\c:d.txt", size, "text/plain"); });
    ASSERT_TRUE(token);
    // The staged file is named after the token, not after the name that was pasted, and begin
    // creates the folder u that did not exist before.
    const fs::path staged = d.path / "u" / protocol::to_string(*token);
    struct stat st{};
    ASSERT_EQ(::stat(staged.c_str(), &st), 0);
    // The mask strips the file type bits, leaving the permissions: read and write for the owner
    // and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string full(paste::kMaxChunk, 'x');
    // Each chunk states its offset, which has to match the bytes already written; the calls below
    // lean on this.
    const auto append = [&](std::uint64_t at, std::string_view chunk) {
        return files.with_staging([&](paste::Staging& s) { return s.append(*token, at, bytes_of(chunk)); });
    };
    ASSERT_TRUE(append(0, full));
    EXPECT_FALSE(files.resolve({*token})); // not finished yet
    ASSERT_TRUE(append(paste::kMaxChunk, full));
    // Offset 0 is refused once two chunks are in. The refusal leaves the paste usable, since the
    // next append at the right offset succeeds and completes it.
    EXPECT_EQ(append(0, full).error(), paste::kUnreadable); // a repeat
    ASSERT_TRUE(append(2 * paste::kMaxChunk, "abc"));
    auto resolved = files.resolve({*token});
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->front().first, staged);
    // Both kinds of slash separate folders, so a/b\c:d.txt is cut to c:d.txt, and the colon then
    // becomes an underscore.
    EXPECT_EQ(resolved->front().second.name, "c_d.txt");
    EXPECT_EQ(resolved->front().second.content_type, "text/plain");

    // For a staged paste, forget deletes the file as well, unlike a registered file, which belongs
    // to the user and stays on disk.
    files.forget({*token});
    EXPECT_FALSE(fs::exists(staged));
}

TEST(PasteStaging, RefusedRequestsWriteNothing) {
    TempDir d;
    paste::Staging s;
    // A paste of zero bytes is refused at the start, before a token exists.
    EXPECT_EQ(s.begin(d.path, "a.txt", 0, "").error(), paste::kUnreadable);
    auto t = s.begin(d.path, "a.txt", 4, "");
    ASSERT_TRUE(t);
    // Must outlive the case list below, which holds a view into it.
    const std::string over(paste::kMaxChunk + 1, 'x');
    struct Case {
        std::uint64_t offset;
        std::string_view chunk;
    };
    // Against a declared size of 4 with nothing written: an empty chunk, one byte above the chunk
    // limit, a gap before offset 1, an offset of 3 whose two bytes would end at 5, the largest
    // offset, where adding 2 wraps round to 1 and would slip past a plain sum check, and five
    // bytes into four.
    for (const Case& c : {Case{0, ""}, Case{0, over}, Case{1, "ab"}, Case{3, "ab"}, Case{~0ull, "ab"}, Case{0, "abcde"}})
        EXPECT_EQ(s.append(*t, c.offset, bytes_of(c.chunk)).error(), paste::kUnreadable) << c.offset;
    // After six refused appends the file exists but is still empty, so the checks come before any
    // write.
    EXPECT_EQ(fs::file_size(d.path / protocol::to_string(*t)), 0u);
    EXPECT_EQ(s.append(protocol::uuid_v4(), 0, bytes_of("a")).error(), paste::kUnreadable);
    // A cache folder that cannot be made.
    write_file(d.path / "plain", "");
    // A regular file stands where the parent folder should be, so sub cannot be created. This
    // error differs from the one for bad requests.
    EXPECT_EQ(s.begin(d.path / "plain" / "sub", "a", 1, "").error(), paste::kUnsavable);
}

TEST(PasteStaging, NamesAndTypes) {
    TempDir d;
    paste::Staging s;
    struct Case {
        std::string_view name, type, shown, staged_type;
    };
    // In order: folders are cut off and an empty type is filled from the extension; an empty name
    // becomes file and keeps the given type; con is a reserved device name on Windows and gets an
    // underscore; spaces and dots alone leave nothing; a known extension beats the given type;
    // each control byte becomes one underscore. The last literal is split because b is a hex digit
    // and would join the escape before it.
    const Case cases[] = {
        {"../../notes.txt", "", "notes.txt", "text/plain"},
        {"", "image/png", "file", "image/png"},
        {"con.txt", "text/plain", "_con.txt", "text/plain"},
        {" . . ", "", "file", "application/octet-stream"},
        {"shot.gif", "IMAGE/PNG", "shot.gif", "image/gif"},
        {"a\x01\x1f" "b.png", "text/plain", "a__b.png", "image/png"},
    };
    for (const auto& c : cases) {
        auto t = s.begin(d.path, c.name, 1, c.type);
        ASSERT_TRUE(t);
        // The declared size is 1, so this single byte completes the paste and ready can return it.
        ASSERT_TRUE(s.append(*t, 0, bytes_of("x")));
        auto r = s.ready(*t);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->second.name, c.shown) << c.name;
        EXPECT_EQ(r->second.content_type, c.staged_type) << c.name;
        s.remove(*t, false);
    }
    // A 300-byte Korean name is cut to whole characters within 250 bytes.
    std::string korean;
    // The character takes three bytes in UTF-8, so a hundred of them make 300, and 304 with the
    // extension.
    for (int i = 0; i < 100; ++i)
        korean += "가";
    auto t = s.begin(d.path, korean + ".txt", 1, "");
    ASSERT_TRUE(t);
    ASSERT_TRUE(s.append(*t, 0, bytes_of("x")));
    const auto name = s.ready(*t)->second.name;
    EXPECT_LE(name.size(), 250u);
    EXPECT_TRUE(name.ends_with(".txt"));
    // Without the four bytes of .txt the rest must divide by three, or a character was cut in
    // half. At the full 250 bytes, 246 remain, which is 82 characters.
    EXPECT_EQ((name.size() - 4) % 3, 0u);
}

TEST(PasteStaging, TheEleventhPasteIsRefusedUntilOneIsDropped) {
    TempDir d;
    Files files;
    std::vector<Uuid> tokens;
    // None of these pastes receives a byte: a paste takes up a place from begin on, finished or
    // not.
    for (int i = 0; i < 10; ++i)
        tokens.push_back(*files.with_staging([&](paste::Staging& s) { return s.begin(d.path, "a", 1, ""); }));
    auto eleventh = files.with_staging([&](paste::Staging& s) { return s.begin(d.path, "a", 1, ""); });
    EXPECT_EQ(eleventh.error(), paste::kUnreadable);
    // Dropping one token frees one place, so the next begin succeeds.
    files.forget({tokens[0]});
    EXPECT_TRUE(files.with_staging([&](paste::Staging& s) { return s.begin(d.path, "a", 1, ""); }));
    files.clear(); // sign-out deletes every staged copy
    EXPECT_TRUE(fs::is_empty(d.path));
}

TEST(PasteStaging, KeptFilesSurviveTheirEntryAndPruneSparesKeptAndForeignNames) {
    TempDir d;
    paste::Staging s;
    auto kept = s.begin(d.path, "a", 1, "");
    auto dropped = s.begin(d.path, "b", 1, "");
    const auto kept_path = d.path / protocol::to_string(*kept);
    const auto left = d.path / protocol::to_string(*dropped);
    // With true the entry goes but the file stays, so the staging no longer lists this path.
    s.remove(*kept, true);
    EXPECT_TRUE(fs::exists(kept_path));
    write_file(d.path / "notes.txt", "");
    // Has a token-shaped name but belongs to no entry and is not in the keep list, which makes it
    // the one file prune has to delete.
    const auto stale = d.path / protocol::to_string(protocol::uuid_v4());
    write_file(stale, "");
    fs::create_directory(d.path / protocol::to_string(protocol::uuid_v4()));
    // Prune learns what to spare from this list alone. The kept file has lost its entry and is
    // added by hand; the live pastes come from the staging. Leaving out either part would put
    // files still in use at risk.
    std::vector<fs::path> keep{kept_path};
    const auto live = s.paths();
    keep.insert(keep.end(), live.begin(), live.end());
    paste::prune(d.path, keep);
    EXPECT_TRUE(fs::exists(kept_path));
    EXPECT_TRUE(fs::exists(left)); // a live paste of this run
    EXPECT_TRUE(fs::exists(d.path / "notes.txt"));
    EXPECT_FALSE(fs::exists(stale));
    paste::prune(d.path / "missing", {}); // nothing to list: nothing happens
}

// ---- Previews ----

TEST(PreviewScheme, PathForms) {
    // Each accepted spelling below has to parse to this same id, since the cache is looked up by
    // id and not by path.
    const auto id = *protocol::parse_uuid("0190a3b4-5c6d-7e8f-9a0b-1c2d3e4f5a6b");
    struct Case {
        std::string_view path;
        bool accepted;
    };
    // Accepted are extra leading slashes, upper case, braces, the urn prefix and 32 digits without
    // hyphens. Refused are an empty id, anything after the id, even a single slash, a digit too
    // few, another sign in place of a hyphen, braces around the unhyphenated form and a letter
    // that is no hex digit.
    const Case cases[] = {
        {"/0190a3b4-5c6d-7e8f-9a0b-1c2d3e4f5a6b", true},
        {"///0190A3B4-5C6D-7E8F-9A0B-1C2D3E4F5A6B", true},
        {"/{0190a3b4-5c6d-7e8f-9a0b-1c2d3e4f5a6b}", true},
        {"/urn:uuid:0190a3b4-5c6d-7e8f-9a0b-1c2d3e4f5a6b", true},
        {"/0190a3b45c6d7e8f9a0b1c2d3e4f5a6b", true},
        {"/0190a3b4-5c6d-7e8f-9a0b-1c2d3e4f5a6b/", false},
        {"/0190a3b4-5c6d-7e8f-9a0b-1c2d3e4f5a6b/x", false},
        {"/", false},
        {"", false},
        {"/0190a3b4-5c6d-7e8f-9a0b-1c2d3e4f5a6", false},
        {"/0190a3b4+5c6d-7e8f-9a0b-1c2d3e4f5a6b", false},
        {"/{0190a3b45c6d7e8f9a0b1c2d3e4f5a6b}", false},
        {"/0190a3b45c6d7e8f9a0b1c2d3e4f5a6g", false},
    };
    for (const auto& c : cases) {
        const auto got = files::preview_id(c.path);
        EXPECT_EQ(got.has_value(), c.accepted) << c.path;
        if (got) {
            EXPECT_EQ(*got, id) << c.path;
        }
    }
}

TEST(PreviewScheme, MediaTypes) {
    // Spaces, letter case and parameters are removed before the type is compared, and the cleaned
    // form is returned.
    EXPECT_EQ(files::picture_type(" IMAGE/PNG ; charset=x"), "image/png");
    EXPECT_EQ(files::picture_type("image/webp"), "image/webp");
    // An image/ prefix is not enough: the SVG type is refused along with the types that are not
    // pictures.
    EXPECT_FALSE(files::picture_type("image/svg+xml"));
    EXPECT_FALSE(files::picture_type("application/pdf"));
    EXPECT_FALSE(files::picture_type("application/octet-stream"));
    EXPECT_FALSE(files::picture_type(""));
}

TEST(PreviewCache, FirstCopyWinsAndTheOldestGoPastTheBudget) {
    files::PreviewCache cache;
    // Each picture has the largest allowed size and is filled with one letter, so few entries
    // reach the budget.
    const auto mib20 = [](char c) { return std::make_shared<const std::vector<std::uint8_t>>(files::kLargestPreview, c); };
    std::vector<Uuid> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(protocol::uuid_v4());
        cache.put(ids.back(), mib20(static_cast<char>('a' + i)), "image/png");
    }
    // Four fit in 96 MiB; the fifth evicts the first.
    EXPECT_FALSE(cache.get(ids[0]));
    EXPECT_EQ(cache.size(), 4u);
    // The total falls with the eviction; a total that still counted the first picture would be
    // five times the size.
    EXPECT_EQ(cache.total(), 4 * files::kLargestPreview);
    // Holds the shared pointer, so the comparison below is of buffers, not of contents.
    const auto before = cache.get(ids[1])->first;
    // A second put for a known id is ignored as a whole: neither the bytes nor the type change.
    cache.put(ids[1], mib20('z'), "image/gif");
    EXPECT_EQ(cache.get(ids[1])->first, before); // shared, not copied; the first stays
    EXPECT_EQ(cache.get(ids[1])->second, "image/png");
    cache.clear();
    EXPECT_EQ(cache.total(), 0u);
    EXPECT_FALSE(cache.get(ids[1]));
}

TEST(PreviewScheme, StatusesWithoutAServer) {
    testing::AppFixture f;
    // Registers the qzfile handler that answer looks up; without this the call to at would throw.
    files::install(f.app);
    const auto answer = [&](std::string path) {
        // Turns the callback into a return value; get blocks until the handler has answered, on
        // whatever thread that happens.
        std::promise<platform::SchemeResponse> p;
        f.schemes.handlers().at("qzfile")({"GET", std::move(path), {}}, [&](platform::SchemeResponse r) { p.set_value(std::move(r)); });
        return p.get_future().get();
    };
    // A malformed path gets 400 even with nobody signed in, so the path is checked before the
    // session.
    EXPECT_EQ(answer("/nope").status, 400);
    const auto id = protocol::uuid_v4();
    const auto r = answer("/" + protocol::to_string(id));
    EXPECT_EQ(r.status, 401); // nobody signed in, nothing cached
    EXPECT_TRUE(r.headers.empty());
    EXPECT_TRUE(r.body.empty());
    // A cached picture needs no session, in any of the id's forms.
    f.state.files->keep_preview(id, std::make_shared<const std::vector<std::uint8_t>>(3, 'p'), "image/gif");
    std::string upper = protocol::to_string(id);
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto hit = answer("//" + upper);
    EXPECT_EQ(hit.status, 200);
    // Compared as an ordered list, so an added, missing or moved header fails the test.
    const std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Type", "image/gif"}, {"Cache-Control", "private, max-age=86400"}, {"X-Content-Type-Options", "nosniff"}};
    EXPECT_EQ(hit.headers, headers);
    EXPECT_EQ(hit.body, std::vector<std::uint8_t>(3, 'p'));
    // The same id drops back to 401 once the cache is empty, which shows that the 200 came from
    // the cache.
    f.state.files->clear_previews();
    EXPECT_EQ(answer("/" + protocol::to_string(id)).status, 401);
}

// ---- Opening ----

TEST(Opening, RunnableFilesAreRefused) {
    TempDir d;
    struct Case {
        std::string name, body;
        mode_t mode;
        bool refused;
    };
    // Three separate grounds refuse a file: the execute bit, as for tool; the extension in any
    // letter case; and the first bytes, a script line or the ELF mark, even under a .jpg name. The
    // ELF literal is split because E is a hex digit and would join the escape.
    const Case cases[] = {
        {"report.pdf", "%PDF", 0644, false},
        {"notes.txt", "hello", 0644, false},
        {"tool", "data", 0755, true},
        {"app.desktop", "[Desktop Entry]", 0644, true},
        {"App.DESKTOP", "[Desktop Entry]", 0644, true},
        {"setup.AppImage", "data", 0644, true},
        {"run.sh", "echo", 0644, true},
        {"photo.jpg", "#!/bin/sh\n", 0644, true},
        {"photo2.jpg", std::string("\x7f" "ELF", 4), 0644, true},
    };
    for (const auto& c : cases) {
        const auto p = d.path / c.name;
        // The mode is set after writing, so it is exact and does not depend on the umask.
        write_file(p, c.body);
        ::chmod(p.c_str(), c.mode);
        EXPECT_EQ(files::runs_when_opened(p), c.refused) << c.name;
    }
}

// ---- Reservations ----

TEST(Reservations, NamesStayFreeAndLinksCountAsTaken) {
    TempDir d;
    write_file(d.path / "report.pdf", "");
    // The plain name is taken by a finished file, so this gets (1). The next call gets (2)
    // although no report (1).pdf exists yet, because the .part file of the first reservation
    // already holds that name.
    auto first = files::reserve_destination(d.path, "report.pdf");
    auto second = files::reserve_destination(d.path, "report.pdf");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "report (1).pdf");
    EXPECT_EQ(second->filename(), "report (2).pdf");
    EXPECT_TRUE(fs::exists(d.path / "report (1).pdf.part"));
    // The link points nowhere, so a check that follows links would call the name free. It counts
    // as taken, and x.txt moves on to (1).
    fs::create_symlink(d.path / "nowhere", d.path / "x.txt.part");
    EXPECT_EQ(files::reserve_destination(d.path, "x.txt")->filename(), "x (1).txt");
    EXPECT_EQ(files::reserve_destination(d.path, "archive.tar.gz")->filename(), "archive.tar.gz");
    // The number goes before the last extension only, which gives archive.tar (1).gz.
    EXPECT_EQ(files::reserve_destination(d.path, "archive.tar.gz")->filename(), "archive.tar (1).gz");
    // Reserving does not create the folder; a missing one is an error that starts with a fixed
    // text.
    auto refused = files::reserve_destination(d.path / "missing", "a");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(files::kCannotCreateFile));
}

TEST(Reservations, ARefusedStartLeavesNothingAndAPeerReceiveBooksItsDestination) {
    TempDir d;
    testing::AppFixture f;
    Outlet out;
    f.state.files->attach(out.make());
    write_file(d.path / "blocker", "");
    // A regular file stands in the middle of this path, so creating the folder has to fail for
    // both starts below.
    f.settings.downloads_dir = d.path / "blocker" / "Downloads"; // cannot be created
    auto api = client::ApiClient::create(f.runtime.executor(), "https://localhost:1", "token");
    ASSERT_TRUE(api);
    const protocol::Attachment att{protocol::uuid_v4(), "a.txt", "text/plain", 1, std::nullopt};
    auto refused = files::start_download(f.app, *api, att, {client::DownloadSource::Attachment{att.id}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(files::kCannotMakeDownloadsFolder)) << refused.error();
    // The callback must not run, because the destination is prepared first. It returns an id only
    // to satisfy its type.
    auto unheard = files::start_p2p_receive(f.app, "a.txt", [](const fs::path&) {
        ADD_FAILURE() << "the engine was asked";
        return protocol::uuid_v4();
    });
    EXPECT_FALSE(unheard);
    // Neither refused start announced a transfer, so the page has nothing to take back.
    EXPECT_TRUE(out.events.empty());

    // The engine reports "started" from inside the receive call; the destination is booked after.
    f.settings.downloads_dir = d.path / "Downloads";
    const auto id = protocol::uuid_v4();
    fs::path handed;
    // The leading ../ is dropped, so the file lands inside the downloads folder. The started event
    // arrives before the id is returned, so booking the destination has to add to a record that
    // already exists; the checks below need both the name from the event and the path from the
    // booking.
    auto got = files::start_p2p_receive(f.app, "../b.txt", [&](const fs::path& destination) {
        handed = destination;
        f.state.files->emit(started(id, transfer::TransferDirection::receive, "b.txt"));
        return id;
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, id);
    EXPECT_EQ(handed, d.path / "Downloads" / "b.txt");
    EXPECT_TRUE(fs::exists(d.path / "Downloads" / "b.txt.part"));
    EXPECT_FALSE(f.state.files->abort(id)); // the engine owns the transfer
    // Plays the part of the engine finishing: the data must be at its final name before the
    // completion, since downloaded_path looks for the file there.
    fs::rename(d.path / "Downloads" / "b.txt.part", handed);
    f.state.files->emit(transfer::Completed{id});
    EXPECT_EQ(f.state.files->downloaded_path(id), handed);
    EXPECT_EQ(out.notes, (std::vector<std::string>{"다운로드 완료: b.txt"}));
}

} // namespace
} // namespace qz::desktop
