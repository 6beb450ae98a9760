/*
 * Drives the configuration task with a hand-moved clock and a fetch whose answers come from the
 * test, so hours of refreshing are checked without real waiting. The task calls the fetch, which
 * counts the call and parks on a channel; a successful answer goes to the apply callback and then
 * into the shared cell. After that the task sleeps on the clock or is woken by the refresh signal.
 * It runs on other threads, so a test first waits to see a call or a sleeper and only then answers
 * or advances.
 */
#include "session/config_task.hpp"

#include "session/task.hpp"

#include "qz/client/runtime.hpp"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace qz::desktop::session {
namespace {

using namespace std::chrono_literals;
using protocol::api::ClientConfig;
using Answer = Result<ClientConfig, client::ClientError>;

// A fetch the test answers one call at a time.
class ScriptedFetch {
public:
    // The channel buffers up to 16 answers: a fetch is counted before it starts to receive, so a
    // test that saw the call may send first without losing the answer.
    explicit ScriptedFetch(const boost::asio::any_io_executor& ex) : answers_(ex, 16) {}

    ConfigFetch fetch() {
        return [this]() -> boost::asio::awaitable<Answer> {
            {
                std::lock_guard lock(mutex_);
                ++calls_;
            }
            cv_.notify_all();
            // Counts the fetches that ended without an answer (cancelled).
            struct Watch {
                ScriptedFetch* f;
                bool answered = false;
                // Runs on every way out of the coroutine, also when a cancelled receive throws or
                // a suspended frame is destroyed.
                ~Watch() {
                    if (answered)
                        return;
                    {
                        std::lock_guard lock(f->mutex_);
                        ++f->cancelled_;
                    }
                    f->cv_.notify_all();
                }
            } watch{this};
            auto limit = co_await answers_.async_receive(boost::asio::use_awaitable);
            watch.answered = true;
            // An empty optional plays a failed fetch; a number becomes the upload limit, the one
            // field these tests compare.
            if (!limit)
                co_return unexpected(client::ClientError(client::ClientError::Network{"down"}));
            ClientConfig c;
            c.max_upload_bytes = *limit;
            co_return c;
        };
    }
    // Waits (up to 20 s, for loaded machines) until the task has made `n` calls.
    bool wait_calls(int n) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping, so a call made before this wait began still
        // counts.
        return cv_.wait_for(lock, 20s, [&] { return calls_ >= n; });
    }
    bool wait_cancelled() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 20s, [&] { return cancelled_ > 0; });
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void answer(std::optional<std::uint64_t> limit) {
        ASSERT_TRUE(answers_.try_send(boost::system::error_code{}, limit));
    }

private:
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code,
                                                       std::optional<std::uint64_t>)>
        answers_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int calls_ = 0;
    int cancelled_ = 0;
};

class ConfigTask : public ::testing::Test {
protected:
    void start() {
        task_ = TaskHandle::spawn(
            rt_.executor(),
            config_task(fetch_.fetch(),
                        [this](const ClientConfig& c) {
                            // The callback runs on a runtime thread while the test body reads
                            // applied_, so both take this mutex.
                            std::lock_guard lock(mutex_);
                            // The engine hears of it before the cell holds it.
                            applied_.push_back({c.max_upload_bytes, cell_->get().has_value() &&
                                                                        cell_->get()->max_upload_bytes ==
                                                                            c.max_upload_bytes});
                        },
                        cell_, refresh_, clock_));
    }
    // The deadline is counted from the clock's present time, so call this before advancing the
    // clock past the moment the task went to sleep.
    bool sleeps_for(std::chrono::seconds d) {
        return clock_->wait_for_sleeper(clock_->now() + d, 20000ms);
    }
    std::optional<std::uint64_t> stored() const {
        auto c = cell_->get();
        return c ? std::optional(c->max_upload_bytes) : std::nullopt;
    }
    void TearDown() override { task_.abort(); }

    // Members die in reverse order: the task goes first and the runtime last. The fetch and the
    // callback keep raw pointers into this fixture, so keep task_ at the end.
    client::Runtime rt_{2, 1};
    std::shared_ptr<client::gateway::ManualClock> clock_ =
        std::make_shared<client::gateway::ManualClock>();
    std::shared_ptr<ConfigCell> cell_ = std::make_shared<ConfigCell>();
    std::shared_ptr<WakeSignal> refresh_ = std::make_shared<WakeSignal>(rt_.executor());
    ScriptedFetch fetch_{rt_.executor()};
    std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, bool>> applied_;
    TaskHandle task_;
};

TEST_F(ConfigTask, RetriesAfter30sThenRefreshesEvery4hOrWhenSignalled) {
    start();
    ASSERT_TRUE(fetch_.wait_calls(1));
    fetch_.answer(std::nullopt);
    ASSERT_TRUE(sleeps_for(kConfigRetry));
    EXPECT_EQ(fetch_.calls(), 1);
    clock_->advance(kConfigRetry);
    ASSERT_TRUE(fetch_.wait_calls(2));

    fetch_.answer(100);
    ASSERT_TRUE(sleeps_for(kConfigRefresh));
    EXPECT_EQ(stored(), 100u);
    // One second short of the deadline no third fetch may start; the next second reaches it
    // exactly.
    clock_->advance(kConfigRefresh - 1s);
    EXPECT_EQ(fetch_.calls(), 2);
    clock_->advance(1s);
    ASSERT_TRUE(fetch_.wait_calls(3));

    fetch_.answer(200);
    ASSERT_TRUE(sleeps_for(kConfigRefresh));
    // Ends the sleep although the clock stands still.
    refresh_->fire(); // "client_config_changed"
    ASSERT_TRUE(fetch_.wait_calls(4));
    EXPECT_EQ(stored(), 200u);

    // A failure keeps the configuration already held.
    fetch_.answer(std::nullopt);
    ASSERT_TRUE(sleeps_for(kConfigRetry));
    EXPECT_EQ(stored(), 200u);
    std::lock_guard lock(mutex_);
    // Two entries for four fetches: failures never reach the callback. Each `false` says the cell
    // did not yet hold that value.
    EXPECT_EQ(applied_, (std::vector<std::pair<std::uint64_t, bool>>{{100, false}, {200, false}}));
}

TEST_F(ConfigTask, RefreshDuringAFetchFetchesAgainRightAfterStoring) {
    start();
    ASSERT_TRUE(fetch_.wait_calls(1));
    refresh_->fire();
    refresh_->fire(); // kept as one
    fetch_.answer(1);
    // No clock advance here: the remembered signal alone starts the second fetch.
    ASSERT_TRUE(fetch_.wait_calls(2));
    EXPECT_EQ(stored(), 1u);
    fetch_.answer(2);
    ASSERT_TRUE(sleeps_for(kConfigRefresh));
    // Two signals add one fetch, 1 + 1 = 2; had both been kept, a third fetch would have replaced
    // the sleep.
    EXPECT_EQ(fetch_.calls(), 2);
}

TEST_F(ConfigTask, AbortEndsAFetchInFlight) {
    start();
    ASSERT_TRUE(fetch_.wait_calls(1));
    // Closed before the abort, so a fetch finishing between the two calls cannot store its result.
    cell_->close();
    task_.abort();
    ASSERT_TRUE(fetch_.wait_cancelled());
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(applied_.empty());

    // A closed cell refuses a configuration that was already on its way.
    EXPECT_FALSE(cell_->put(ClientConfig{}));
}

} // namespace
} // namespace qz::desktop::session
