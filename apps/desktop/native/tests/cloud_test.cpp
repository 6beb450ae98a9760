// Relay transfers through the server, both sides, on fakes: recorded signals, scripted
// uploads, and the relay's waits in virtual time.
#include "cloud/cloud.hpp"
#include "cloud/texts.hpp"
#include "files/install.hpp"
#include "files/offers.hpp"
#include "files/transfers.hpp"
#include "support/app_fixture.hpp"
#include "support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fstream>
#include <future>
#include <sys/stat.h>

namespace qz::desktop {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace rtc = protocol::gateway::rtc;
using cloud::Signal;
using cloud::Uuid;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// The number fills the last group as 12 decimal digits, so id(50) ends in 000000000050 and can be
// spelled out in expected JSON. 24 characters of prefix, 12 digits and the terminator make the 37
// bytes.
Uuid id(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "0190a1b2-c3d4-7e5f-8a9b-%012d", n);
    return *protocol::parse_uuid(text);
}

// Progress, ready and failed signals carry their value in the text, so a comparison of lines also
// checks the payload. Relay and Reject, which the tests only feed in, would show up as "other".
std::string signal_name(const Signal& s) {
    return std::visit(
        [](const auto& v) -> std::string {
            using S = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<S, rtc::CloudRequest>) return "cloud_request";
            else if constexpr (std::is_same_v<S, rtc::CloudProgress>) return "cloud_progress " + std::to_string(v.bytes);
            else if constexpr (std::is_same_v<S, rtc::CloudReady>) return "cloud_ready " + protocol::to_string(v.attachment.id);
            else if constexpr (std::is_same_v<S, rtc::CloudFailed>) return "cloud_failed " + v.message;
            else if constexpr (std::is_same_v<S, rtc::Cancel>) return "cancel";
            else return "other";
        },
        s);
}

// Every relay signal sent, as "to transfer name".
class Sent {
public:
    // The callback keeps a pointer to this object, so the recorder must outlive whatever still
    // sends through it. It locks because signals arrive from runtime threads while the test reads.
    cloud::SignalOut out() {
        return [this](const Uuid& to, const Uuid& transfer, Signal s) {
            std::lock_guard g(mutex_);
            lines_.push_back(protocol::to_string(to) + " " + protocol::to_string(transfer) + " " + signal_name(s));
            cv_.notify_all();
        };
    }
    std::vector<std::string> lines() {
        std::lock_guard g(mutex_);
        return lines_;
    }
    // Waits up to 2 s of real time for at least this many lines in total, counted from the start
    // of the test; it returns at once if they are already there.
    bool wait_for(std::size_t count) {
        std::unique_lock g(mutex_);
        return cv_.wait_for(g, 2s, [&] { return lines_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
};

class CloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.settings.downloads_dir = dir.path / "Downloads";
        f.settings.config_dir = dir.path / "config";
        // The manual clock goes into Cloud here, so the relay's time limits pass only when a test
        // advances it.
        f.state.cloud = std::make_shared<Cloud>(clock);
        files::install(f.app);
    }
    // Waiters still pending end before the handle they report to goes.
    void TearDown() override {
        f.state.cloud->clear();
        // Each "waiting" event must be matched by one ready, failed or cancelled event;
        // "uploading" counts on neither side. The owner's tests that emit no cloud events compare
        // 0 with 0 and pass at once.
        auto settled = [](const std::vector<std::string>& lines) {
            std::size_t begun = 0, ended = 0;
            for (const auto& e : events_in(lines, "cloud://event")) {
                begun += e.find("\"waiting\"") != std::string::npos;
                ended += e.find("\"ready\"") != std::string::npos || e.find("\"failed\"") != std::string::npos ||
                         e.find("\"cancelled\"") != std::string::npos;
            }
            return begun == ended;
        };
        EXPECT_TRUE(f.page->wait_until(settled, 2000ms));
    }

    // Starts the coroutine on the runtime and blocks the test thread until it ends, so it must not
    // be called from a runtime thread. An exception in the coroutine is rethrown by get().
    template <class T> T run(asio::awaitable<T> a) {
        std::promise<T> p;
        asio::co_spawn(f.runtime.executor(), std::move(a), [&](std::exception_ptr e, T v) {
            if (e)
                p.set_exception(e);
            else
                p.set_value(std::move(v));
        });
        return p.get_future().get();
    }

    // The payloads of one event name, in order.
    static std::vector<std::string> events_in(const std::vector<std::string>& lines, std::string_view name) {
        std::vector<std::string> out;
        // The payload is the last member of the line, so cutting the prefix and one closing brace
        // leaves its JSON exactly: {"event":"x","payload":{"a":1}} gives {"a":1}.
        const std::string prefix = "{\"event\":\"" + std::string(name) + "\",\"payload\":";
        for (const auto& l : lines)
            if (l.starts_with(prefix))
                out.push_back(l.substr(prefix.size(), l.size() - prefix.size() - 1));
        return out;
    }
    std::vector<std::string> events(std::string_view name) { return events_in(f.page->lines(), name); }
    // Counts the events since the start of the test, not since the last call, which is why later
    // steps wait for 2, 3 or 5.
    bool wait_events(std::string_view name, std::size_t count) {
        return f.page->wait_until([&](const auto& lines) { return events_in(lines, name).size() >= count; },
                                  2000ms);
    }

    // Moves virtual time by `by` once the waiter sleeps again after `sleeps` sleeps so far.
    void advance_after(std::uint64_t sleeps, client::Clock::duration by) {
        // Moving the clock before the waiter has set its timer would start the limit from the
        // later time, and the expected timeout would not come. A failed assertion here leaves only
        // this helper; the test goes on.
        ASSERT_TRUE(clock->wait_for_sleeps(sleeps, 2000ms));
        clock->advance(by);
    }

    // Nothing is expected to listen at this local address, so a download begun through it fails.
    // The relay signals do not need it; they go to the recorder.
    cloud::Receiver receiver() {
        auto api = client::ApiClient::create(f.runtime.executor(), "https://127.0.0.1:9", "token");
        return cloud::Receiver{*api, sent.out()};
    }

    // The size is the total the events report and the cap on reported progress, so tests that
    // check byte counts rely on the 10.
    protocol::P2pFile offer(int n = 1, std::uint64_t size = 10) {
        return protocol::P2pFile{id(n), "보고서.txt", "text/plain", size, false, std::nullopt};
    }

    // Declared before the app fixture, so the folder object outlives the fixture whose settings
    // point into it.
    testing::TempDir dir;
    std::shared_ptr<client::ManualClock> clock = std::make_shared<client::ManualClock>();
    testing::AppFixture f;
    Sent sent;
    const Uuid owner = id(100);
};

// The JSON member that names id(1), spliced into the expected event texts; it must change together
// with id().
const std::string kOffer1 = "\"offer_id\":\"0190a1b2-c3d4-7e5f-8a9b-000000000001\"";

// Covers the life of one pending request: a withdrawn offer is refused, a second request for a
// pending offer is refused, and a cancel frees the offer for a new request.
TEST_F(CloudTest, RequestRegistersOnceAndRefusesWithoutSendingAnything) {
    auto withdrawn = offer();
    withdrawn.withdrawn = true;
    auto refused = cloud::request_with(f.app, receiver(), owner, withdrawn);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), cloud::texts::kWithdrawn);

    ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer()));
    auto twice = cloud::request_with(f.app, receiver(), owner, offer());
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), cloud::texts::kAlreadyRequested);
    auto lines = sent.lines();
    // One line after three calls shows that neither refusal sent a signal; the single "waiting"
    // event below shows the same for the page.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::StartsWith(protocol::to_string(owner)));
    EXPECT_THAT(lines[0], ::testing::EndsWith(" cloud_request"));
    EXPECT_EQ(events("cloud://event"), std::vector<std::string>{"{\"kind\":\"waiting\"," + kOffer1 + "}"});

    // Ended (here by a cancel), the offer can be asked for again under a new transfer id.
    EXPECT_TRUE(cloud::cancel(f.app, id(1)));
    ASSERT_TRUE(wait_events("cloud://event", 2));
    EXPECT_EQ(events("cloud://event")[1], "{\"kind\":\"cancelled\"," + kOffer1 + "}");
    // The event and the cancel signal are waited for separately, so the test does not depend on
    // which of them goes out first.
    ASSERT_TRUE(sent.wait_for(2));
    EXPECT_THAT(sent.lines()[1], ::testing::EndsWith(" cancel"));
    // The first cancel removed the entry, so a second one finds nothing and answers false.
    EXPECT_FALSE(cloud::cancel(f.app, id(1)));
    ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer()));
    ASSERT_TRUE(sent.wait_for(3));
    // A line is a 36-character receiver id, a space, then the transfer id at offset 37. A new
    // transfer id keeps late signals of the cancelled request from matching the new one.
    EXPECT_NE(sent.lines()[2].substr(37, 36), sent.lines()[0].substr(37, 36));
}

// The transfer id the request went out under.
Uuid transfer_of(const std::string& line) { return *protocol::parse_uuid(line.substr(37, 36)); }

// Walks through both limits in virtual time: 20 s until the owner reports progress, 90 s after
// that. The number given to advance_after is the count of sleeps so far, and it runs on across
// both requests.
TEST_F(CloudTest, SilenceEndsTheWaitWithACancelAndProgressExtendsIt) {
    ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer(1, 10)));
    const auto transfer = transfer_of(sent.lines()[0]);
    // 20 s of silence before any progress.
    advance_after(0, 19s);
    EXPECT_TRUE(cloud::handle_signal(f.app, owner, transfer, rtc::Relay{})); // ignored, restarts the limit
    advance_after(1, 19s);
    // By now 38 s have passed since the request, more than the 20 s limit, so the wait survived
    // only because the relay signal restarted it. The 99 bytes exceed the offer's size and are
    // reported as 10.
    EXPECT_TRUE(cloud::handle_signal(f.app, owner, transfer, rtc::CloudProgress{99}));
    ASSERT_TRUE(wait_events("cloud://event", 2));
    EXPECT_EQ(events("cloud://event")[1],
              "{\"kind\":\"uploading\"," + kOffer1 + ",\"bytes\":10,\"total\":10}");
    // Now 90 s: 89 s pass quietly, the 90th ends it.
    advance_after(2, 89s);
    EXPECT_EQ(events("cloud://event").size(), 2u);
    // The waiter is still in the sleep that began after the progress signal, so the clock moves on
    // directly; waiting for another sleep would time out.
    clock->advance(1s);
    ASSERT_TRUE(wait_events("cloud://event", 3));
    EXPECT_EQ(events("cloud://event")[2], "{\"kind\":\"failed\"," + kOffer1 + ",\"error\":\"" +
                                              std::string(cloud::texts::kUploadStalled) + "\"}");
    ASSERT_TRUE(sent.wait_for(2));
    EXPECT_EQ(sent.lines()[1], protocol::to_string(owner) + " " + protocol::to_string(transfer) + " cancel");

    // Never answered at all: the first text.
    ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer(2)));
    // The fourth sleep belongs to the second request. It has had no progress, so the short limit
    // applies again and ends it with the other text.
    advance_after(3, 20s);
    ASSERT_TRUE(wait_events("cloud://event", 5));
    // Index 4 is the end of the second request: waiting, uploading and failed came from the first,
    // then waiting and failed from this one.
    EXPECT_THAT(events("cloud://event")[4], HasSubstr(std::string(cloud::texts::kOwnerSilent)));
}

// Runs one request through each way the owner can turn it down and checks the text shown. The same
// offer is used in each round, which works only because the previous round has removed its entry.
TEST_F(CloudTest, OwnerAnswersEndTheWaitWithTheirTexts) {
    // Longer than the 300 characters kept of an owner's message. The cut counts characters, not
    // bytes: the Korean syllable takes three bytes in UTF-8 but uses up one place, leaving 299 for
    // the x's.
    const std::string long_message(400, 'x');
    struct Case {
        Signal signal;
        std::string error;
    } cases[] = {
        {rtc::CloudFailed{long_message}, std::string(cloud::texts::kOwnerFailed) + std::string(300, 'x')},
        {rtc::CloudFailed{std::string("가") + std::string(300, 'x')},
         std::string(cloud::texts::kOwnerFailed) + "가" + std::string(299, 'x')},
        {rtc::Cancel{}, std::string(cloud::texts::kOwnerCancelled)},
        {rtc::Reject{protocol::gateway::RejectReason::offline}, std::string(cloud::texts::kRejectOffline)},
        {rtc::Reject{protocol::gateway::RejectReason::unavailable}, std::string(cloud::texts::kRejectUnavailable)},
        {rtc::Reject{protocol::gateway::RejectReason::forbidden}, std::string(cloud::texts::kRejectForbidden)},
        {rtc::Reject{protocol::gateway::RejectReason::busy}, std::string(cloud::texts::kRejectBusy)},
        {rtc::Reject{protocol::gateway::RejectReason::no_connection}, std::string(cloud::texts::kRejectBusy)},
    };
    // Index of the round's "failed" event. A round adds two events, "waiting" and "failed", so the
    // index runs 1, 3, 5 and so on up to 15 for the eighth case.
    std::size_t at = 1;
    for (const auto& c : cases) {
        ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer()));
        // The request signal is recorded before request_with returns, so the last line is this
        // round's and needs no wait.
        const auto transfer = transfer_of(sent.lines().back());
        // Somebody else's signal under that transfer id does not reach the request.
        EXPECT_FALSE(cloud::handle_signal(f.app, id(77), transfer, rtc::CloudProgress{1}));
        // The transfer id alone is not enough: a signal must also come from the owner that was
        // asked, or another user could end the request.
        EXPECT_FALSE(cloud::handle_signal(f.app, id(77), transfer, rtc::Cancel{}));
        EXPECT_TRUE(cloud::handle_signal(f.app, owner, transfer, c.signal));
        ASSERT_TRUE(wait_events("cloud://event", at + 1));
        EXPECT_EQ(events("cloud://event")[at], "{\"kind\":\"failed\"," + kOffer1 + ",\"error\":" +
                                                   protocol::json::to_json(c.error) + "}");
        // The entry is gone once the event is out: the offer can be asked for again.
        EXPECT_FALSE(cloud::cancel(f.app, id(1)));
        at += 2;
    }
    // Nothing goes back to the owner after his own answer.
    for (const auto& l : sent.lines())
        EXPECT_THAT(l, ::testing::EndsWith(" cloud_request"));
}

TEST_F(CloudTest, ReadyStartsTheDownloadUnderTheOfferedName) {
    ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer(1, 10)));
    const auto transfer = transfer_of(sent.lines()[0]);
    // Differs from the offer in name and size on purpose: the download must show the offer's name
    // and its 10 bytes, and take only the attachment id from here.
    protocol::Attachment server{id(50), "other-name.bin", "application/octet-stream", 3, std::nullopt};
    EXPECT_TRUE(cloud::handle_signal(f.app, owner, transfer, rtc::CloudReady{server}));
    ASSERT_TRUE(wait_events("cloud://event", 2));
    EXPECT_EQ(events("cloud://event")[1],
              "{\"kind\":\"ready\"," + kOffer1 + ",\"attachment_id\":\"0190a1b2-c3d4-7e5f-8a9b-000000000050\"}");
    ASSERT_TRUE(wait_events("transfer://event", 1));
    const auto started = events("transfer://event")[0];
    EXPECT_THAT(started, HasSubstr("\"filename\":\"보고서.txt\""));
    EXPECT_THAT(started, HasSubstr("\"total\":10"));
    EXPECT_THAT(started, HasSubstr("\"file_id\":\"0190a1b2-c3d4-7e5f-8a9b-000000000050\""));
    // The unreachable server fails the download, and nothing stays in Downloads.
    ASSERT_TRUE(f.page->wait_until(
        [&](const auto& lines) {
            // Looks at the newest transfer event, since a started event and perhaps progress come
            // before the failure.
            auto got = events_in(lines, "transfer://event");
            return !got.empty() && got.back().find("\"failed\"") != std::string::npos;
        },
        5000ms));
    EXPECT_TRUE(fs::is_empty(dir.path / "Downloads"));

    // Without a Downloads folder the relay ends "failed" with the folder's text.
    f.settings.downloads_dir.clear();
    ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer(2)));
    EXPECT_TRUE(cloud::handle_signal(f.app, owner, transfer_of(sent.lines().back()), rtc::CloudReady{server}));
    // Waiting and ready came from the first offer, so the second offer's end is the fourth event.
    // It is "failed" instead of "ready" because the folder is looked up before the relay counts as
    // done.
    ASSERT_TRUE(wait_events("cloud://event", 4));
    EXPECT_THAT(events("cloud://event")[3], HasSubstr(std::string(files::kNoDownloadsFolder)));
}

// Clearing the state, as at sign-out, must end each pending request as a cancel does: two waiting
// and two cancelled events, and two more signals after the two requests.
TEST_F(CloudTest, SignOutCancelsPendingRequests) {
    ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer(1)));
    ASSERT_TRUE(cloud::request_with(f.app, receiver(), owner, offer(2)));
    f.state.cloud->clear();
    ASSERT_TRUE(wait_events("cloud://event", 4));
    auto got = events("cloud://event");
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& e) { return e.find("cancelled") != std::string::npos; }), 2);
    ASSERT_TRUE(sent.wait_for(4));
}

// Drives the commands by name with JSON arguments while nobody is signed in. Bad arguments are
// reported before the missing sign-in, and the two cancel commands answer normally for ids they do
// not know.
TEST_F(CloudTest, CommandsReadTheirArgumentsAndAnswerSignedOut) {
    const std::string file = R"({"offer_id":"0190a1b2-c3d4-7e5f-8a9b-000000000001","filename":"a","content_type":"t","size":1})";
    struct Case {
        const char* name;
        std::string args;
        std::string answer_has;
    } cases[] = {
        {"p2p_cloud_receive", R"({"ownerId":"nope","file":)" + file + "}", "invalid args `ownerId`"},
        {"p2p_cloud_receive", R"({"ownerId":"0190a1b2-c3d4-7e5f-8a9b-000000000100","file":{"filename":"a"}})",
         "invalid args `file`"},
        {"p2p_cloud_receive", R"({"ownerId":"0190a1b2-c3d4-7e5f-8a9b-000000000100","file":)" + file + "}",
         R"("err":{"code":"file","message":"로그인이 필요합니다"})"},
        {"p2p_upload", "{}", "invalid args `offerId`"},
        {"p2p_upload", R"({"offerId":"0190a1b2-c3d4-7e5f-8a9b-000000000001"})",
         R"("err":{"code":"file","message":"로그인이 필요합니다"})"},
        {"cancel_transfer", "{}", "invalid args `transferId`"},
        {"cancel_transfer", R"({"transferId":"0190a1b2-c3d4-7e5f-8a9b-000000000001"})", R"("ok":null)"},
        {"p2p_cloud_cancel", R"({"offerId":"0190a1b2-c3d4-7e5f-8a9b-000000000001"})", R"("ok":false)"},
    };
    std::uint64_t n = 1;
    for (const auto& c : cases)
        EXPECT_THAT(f.call(n++, c.name, c.args), HasSubstr(c.answer_has)) << c.name << " " << c.args;
    // None of the calls may have got as far as registering or sending a request.
    EXPECT_TRUE(sent.lines().empty());
    EXPECT_TRUE(events("cloud://event").empty());
}

// ---- The owner's side ----

// An upload body that reports the chunks the test lets through, one at a time. Each upload
// has its own gate (the n-th upload started reads gate n).
class ScriptedUpload {
public:
    explicit ScriptedUpload(asio::any_io_executor ex) : ex_(std::move(ex)) {}

    // The returned callable keeps a pointer to this object and a copy of the attachment it will
    // hand back. Counting up before choosing the gate gives the first upload gate 1, matching the
    // default of chunk() and finish().
    cloud::Owner::UploadBody body(protocol::Attachment result) {
        return [result, this](const client::p2p::SharedFile&, std::string type,
                              cloud::Owner::Progress progress)
                   -> asio::awaitable<Result<protocol::Attachment, client::ClientError>> {
            auto gate = this->gate(++uploads);
            content_type = type;
            for (;;) {
                // An abort that came before the wait began is seen here.
                if (co_await files::aborted())
                    co_return result;
                auto bytes = co_await gate->async_receive(asio::use_awaitable);
                if (bytes == kDone)
                    co_return result;
                // The callback runs before the chunk is counted. pass() waits for the count, so
                // when it returns, the signals this progress caused are already recorded; the
                // other order would let a test look too early.
                progress(bytes);
                std::lock_guard g(mutex_);
                ++chunks_;
                cv_.notify_all();
            }
        };
    }
    void chunk(std::uint64_t bytes, int upload = 1) { gate(upload)->try_send(boost::system::error_code(), bytes); }
    void finish(int upload = 1) { chunk(kDone, upload); }
    // Lets one chunk of the first upload through and waits until its callbacks have run.
    bool pass(std::uint64_t bytes) {
        // The target is read before the chunk is sent; read afterwards, it could already include
        // that chunk, and the wait would be for one that never comes.
        std::unique_lock g(mutex_);
        const auto target = chunks_ + 1;
        // chunk() takes the same mutex through gate(), and the mutex is not recursive, so holding
        // it here would deadlock.
        g.unlock();
        chunk(bytes);
        g.lock();
        return cv_.wait_for(g, 2s, [&] { return chunks_ >= target; });
    }

    std::atomic<int> uploads{0};
    std::string content_type;

private:
    // Marks the end of an upload. All bits set cannot clash with the small byte counts the tests
    // send.
    static constexpr std::uint64_t kDone = ~std::uint64_t{0};
    using Gate = asio::experimental::concurrent_channel<void(boost::system::error_code, std::uint64_t)>;
    // Whichever comes first, the test or the upload, creates the gate. That lets a test call
    // finish() straight after start(), before the upload body has run.
    std::shared_ptr<Gate> gate(int n) {
        std::lock_guard g(mutex_);
        auto& slot = gates_[n];
        if (!slot)
            slot = std::make_shared<Gate>(ex_, 16);
        return slot;
    }
    asio::any_io_executor ex_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::uint64_t chunks_ = 0;
    std::map<int, std::shared_ptr<Gate>> gates_;
};

class CloudOwner : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        source = dir.path / "보고서.txt";
        // Written before share(), which reads the size and the modification time from disk. The
        // ten bytes match the size in the attachments below.
        testing::write_file(source, "0123456789");
        share(id(1), source);
    }

    client::p2p::UploadTarget target_of(const fs::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        // Seconds and nanoseconds are joined so that a change within the same second still counts
        // as a change. The upload later compares this time with the file's current one.
        const auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
        return client::p2p::UploadTarget{
            id(900), std::nullopt, false,
            client::p2p::SystemTime(std::chrono::duration_cast<client::p2p::SystemTime::duration>(since))};
    }
    void share(const Uuid& offer, const fs::path& path) {
        engine.share(offer, client::p2p::SharedFile{path, path.filename().string(), fs::file_size(path), target_of(path)});
    }

    // Each call builds a new owner side, but all of them use the same engine, script and list of
    // links, so the tests can check totals across several uploads.
    cloud::Owner owner_side() {
        return cloud::Owner{sent.out(), engine, me, script.body(uploaded),
                            [this](const Uuid&, const Uuid& attachment)
                                -> asio::awaitable<Result<protocol::Message, client::ClientError>> {
                                // Noted before the failure is decided, so the list counts attempts
                                // to link, including those that fail.
                                links.push_back(attachment);
                                if (link_fails)
                                    co_return unexpected(client::ClientError(client::ClientError::Other{"링크 실패"}));
                                protocol::Message m;
                                m.attachments.push_back(linked);
                                co_return m;
                            }};
    }

    // Returns while the upload is still running, so the test can steer it; the promise is shared
    // because the completion handler outlives this call. No requester means that the owner asked
    // for the upload himself.
    std::future<Result<void, std::string>> start(std::optional<cloud::Requester> requester) {
        auto p = std::make_shared<std::promise<Result<void, std::string>>>();
        auto fut = p->get_future();
        asio::co_spawn(f.runtime.executor(), cloud::upload_with(f.app, owner_side(), id(1), requester),
                       [p](std::exception_ptr e, Result<void, std::string> r) {
                           if (e)
                               p->set_exception(e);
                           else
                               p->set_value(std::move(r));
                       });
        return fut;
    }

    std::uint64_t uploads_running() {
        return f.state.cloud->with_uploads([](auto& u) { return u.size(); });
    }

    client::p2p::P2pEngine engine{f.runtime.executor(), client::p2p::P2pConfig{}, [](auto) {}, [](auto) {}};
    fs::path source;
    ScriptedUpload script{f.runtime.executor()};
    protocol::Attachment uploaded{id(60), "보고서.txt", "text/plain", 10, std::nullopt};
    // The same attachment as after the upload, but with the retention that the linked message
    // reports.
    protocol::Attachment linked{id(60), "보고서.txt", "text/plain", 10,
                                protocol::AttachmentRetention{protocol::DateTime{}, 1}};
    bool link_fails = false;
    std::vector<Uuid> links;
    const Uuid me = id(200);
    // A requester is the user's id followed by his transfer id. The two requesters differ in both,
    // so a signal sent to the wrong one shows in the recorded lines.
    const cloud::Requester first{id(301), id(401)};
    const cloud::Requester second{id(302), id(402)};
};

std::string to(const cloud::Requester& r, const std::string& what) {
    return protocol::to_string(r.first) + " " + protocol::to_string(r.second) + " " + what;
}

// A second requester joins a running upload, and both get the attachment from it. Afterwards the
// offer is no longer shared and its upload entry is gone.
TEST_F(CloudOwner, OneUploadServesEveryRequesterThenTheOfferIsWithdrawn) {
    auto a = start(first);
    // The first progress signal shows that the upload is registered; a requester who came earlier
    // might not join it but start it.
    ASSERT_TRUE(sent.wait_for(1));
    ASSERT_TRUE(wait_events("transfer://event", 1));
    EXPECT_THAT(events("transfer://event")[0],
                HasSubstr("\"file_id\":\"0190a1b2-c3d4-7e5f-8a9b-000000000001\""));
    ASSERT_TRUE(script.pass(4));
    // A joiner hears the count so far at once; a repeated request is not listed twice.
    EXPECT_TRUE(start(second).get());
    // A joiner's call returns at once, without waiting for the upload. The repeated request hears
    // the count again, yet gets a single "ready" at the end.
    EXPECT_TRUE(start(second).get());
    script.finish();
    ASSERT_TRUE(a.get());

    // The first requester gets no line for the 4 bytes: the virtual clock has not moved, so his
    // next progress report is not due.
    EXPECT_EQ(sent.lines(), (std::vector<std::string>{
                                to(first, "cloud_progress 0"), to(second, "cloud_progress 4"),
                                to(second, "cloud_progress 4"), to(first, "cloud_ready " + protocol::to_string(id(60))),
                                to(second, "cloud_ready " + protocol::to_string(id(60)))}));
    EXPECT_EQ(script.uploads, 1);
    EXPECT_EQ(script.content_type, "text/plain");
    EXPECT_EQ(links, std::vector<Uuid>{id(60)});
    EXPECT_EQ(uploads_running(), 0u);
    EXPECT_FALSE(engine.is_shared(id(1)));
    std::ifstream in(*files::offers_file(f.app, me));
    // The saved list of offers must be rewritten as an empty object, or the withdrawn offer would
    // remain on disk.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
    EXPECT_THAT(events("transfer://event").back(), HasSubstr("completed"));
}

// An upload runs as long as somebody wants it. The first half lets its one requester leave; the
// second half adds the owner's own request before the requester leaves.
TEST_F(CloudOwner, TheLastRequesterLeavingAbortsUnlessTheOwnerAskedToo) {
    auto a = start(first);
    ASSERT_TRUE(sent.wait_for(1));
    EXPECT_TRUE(cloud::handle_signal(f.app, first.first, first.second, rtc::Cancel{}));
    auto done = a.get();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), files::kUploadCancelled);
    ASSERT_TRUE(wait_events("transfer://event", 2));
    EXPECT_THAT(events("transfer://event").back(), HasSubstr("cancelled"));
    // A cancelled upload leaves the offer shared, so it can be asked for again, as the next step
    // does.
    EXPECT_TRUE(engine.is_shared(id(1)));
    EXPECT_FALSE(cloud::handle_signal(f.app, first.first, first.second, rtc::Cancel{}));

    // The owner's own request during a requested upload is refused but keeps it going.
    auto b = start(second);
    ASSERT_TRUE(sent.wait_for(2));
    // Refused with an error, but remembered: without this call the cancel below would abort the
    // upload as in the first half.
    auto mine = start(std::nullopt).get();
    ASSERT_FALSE(mine);
    EXPECT_EQ(mine.error(), cloud::texts::kAlreadyUploading);
    EXPECT_TRUE(cloud::handle_signal(f.app, second.first, second.second, rtc::Cancel{}));
    // Gate 2, because this is the second upload body started in the test; the first one was
    // aborted.
    script.finish(2);
    EXPECT_TRUE(b.get());
    // The single link comes from the second upload, so the aborted one never reached the link
    // step.
    EXPECT_EQ(links.size(), 1u);
}

TEST_F(CloudOwner, SourceChecksFailBeforeAnythingIsUploaded) {
    const fs::path edited = dir.path / "edited.txt";
    testing::write_file(edited, "0123456789");
    // The modification time is recorded first; the next line then changes only that time. Size and
    // content stay the same, and the upload must still be refused.
    engine.share(id(2), client::p2p::SharedFile{edited, "edited.txt", 10, target_of(edited)});
    ::utimensat(AT_FDCWD, edited.c_str(), std::array<timespec, 2>{timespec{0, UTIME_OMIT}, timespec{1, 5}}.data(), 0);
    // Shared without an upload target, so there is no recorded time to compare the file with.
    engine.share(id(3), client::p2p::SharedFile{source, "보고서.txt", 10, std::nullopt});
    // The file does not exist, so the target is borrowed from another file; a missing source is
    // reported like a changed one.
    engine.share(id(4), client::p2p::SharedFile{dir.path / "gone.txt", "gone.txt", 10, target_of(source)});

    struct Case {
        Uuid offer;
        std::string_view error;
    } cases[] = {{id(9), cloud::texts::kShareEnded},
                 {id(2), cloud::texts::kSourceChanged},
                 {id(3), cloud::texts::kOldShare},
                 {id(4), cloud::texts::kSourceChanged}};
    for (const auto& c : cases) {
        auto done = run(cloud::upload_with(f.app, owner_side(), c.offer, first));
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), c.error);
        // The requester hears the same text as the caller, even though no upload began.
        EXPECT_EQ(sent.lines().back(), to(first, "cloud_failed " + std::string(c.error)));
    }
    EXPECT_TRUE(events("transfer://event").empty());
    EXPECT_EQ(script.uploads, 0);
}

TEST_F(CloudOwner, FailuresAfterTheUploadKeepTheAttachmentAndTheOffer) {
    link_fails = true;
    auto a = start(first);
    // May run before the upload body starts; the end mark then waits in gate 1.
    script.finish();
    auto done = a.get();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "링크 실패");
    EXPECT_EQ(sent.lines().back(), to(first, "cloud_failed 링크 실패"));
    EXPECT_TRUE(engine.is_shared(id(1)));

    // Withdrawn during the upload: not linked.
    link_fails = false;
    auto b = start(first);
    // The third event shows that the second run is past its source checks. Withdrawing the offer
    // earlier would end it with the text for an ended share instead.
    ASSERT_TRUE(wait_events("transfer://event", 3));
    engine.unshare(id(1));
    script.finish(2);
    done = b.get();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), cloud::texts::kChangedDuring);
    // The one entry is the failed attempt of the first run, so the second run stopped before
    // linking.
    EXPECT_EQ(links.size(), 1u);
}

// The reports fall at 0 s with 0 bytes, at 1 s with 4, and with the full 10. The 2 comes after
// only 500 ms, and the 6 at the same moment as the 4, so both are left out.
TEST_F(CloudOwner, RequestersHearProgressOnceASecondAndAlwaysTheLastChunk) {
    auto a = start(first);
    ASSERT_TRUE(wait_events("transfer://event", 1)); // the pacing counts from here
    clock->advance(500ms);
    ASSERT_TRUE(script.pass(2));
    clock->advance(500ms);
    ASSERT_TRUE(script.pass(4));
    ASSERT_TRUE(script.pass(6));
    // No time has passed since the last report, but 10 of 10 bytes is the end and goes out
    // regardless.
    ASSERT_TRUE(script.pass(10));
    script.finish();
    ASSERT_TRUE(a.get());
    EXPECT_EQ(sent.lines(), (std::vector<std::string>{to(first, "cloud_progress 0"), to(first, "cloud_progress 4"),
                                                      to(first, "cloud_progress 10"),
                                                      to(first, "cloud_ready " + protocol::to_string(id(60)))}));
}

} // namespace
} // namespace qz::desktop
