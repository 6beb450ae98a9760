/*
 * Checks how seconds since the last input become an idle flag, and when the monitor coroutine
 * reports that flag. The fixture runs the monitor on an io_context that moves only when polled,
 * with a manual clock, a scripted input source and a channel as the ready signal. A test sets the
 * source first and then advances the clock or fires ready, because the monitor samples during that
 * poll.
 */
#include "idle/idle.hpp"

#include "qz/client/gateway_clock.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace qz::desktop::idle {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

TEST(Idle, IdleFromSeconds) {
    struct Case {
        double seconds;
        bool idle;
    };
    // In nanoseconds, 599.9999999996 s is 599999999999.6 and rounds up to the limit of
    // 600000000000, while 599.999999999 s stays one short. 9e9 s is 9e18 ns and fits a signed
    // 64-bit count; 1e10 s is 1e19 and does not.
    const Case cases[] = {
        {0, false},
        {599.4, false},
        {599.999999999, false},
        {599.9999999996, true}, // rounds to 600 s to the nanosecond
        {600.0, true},
        {900, true},
        {9e9, true},
        {1e10, false}, // too large for a nanosecond count
        {-1, false},
        {-0.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_idle(c.seconds), c.idle) << c.seconds;
}

class ScriptedIdle final : public platform::Idle {
public:
    // Empty makes the source fail instead of returning a number.
    std::optional<double> seconds = 0.0;
    // Counts failed samples too.
    int samples = 0;
    qz::Result<double, std::string> seconds_since_input() override {
        ++samples;
        if (!seconds)
            return qz::unexpected(std::string("cannot tell"));
        return *seconds;
    }
};

class MonitorTest : public ::testing::Test {
protected:
    // Room for one signal lets try_send succeed even when no receive is waiting at that moment.
    MonitorTest() : ready_(io_, 1) {
        asio::co_spawn(
            io_,
            monitor(source_, [this](bool idle) { reports_.push_back(idle); },
                    [this]() -> asio::awaitable<void> {
                        co_await ready_.async_receive(asio::use_awaitable);
                    },
                    clock_),
            asio::detached);
        // Runs the monitor up to its first wait, so each test body begins with one report already
        // made.
        io_.poll();
    }
    void advance(client::gateway::Clock::duration by) {
        clock_.advance(by);
        io_.poll();
    }
    void fire_ready() {
        (void)ready_.try_send(boost::system::error_code{});
        io_.poll();
    }

    asio::io_context io_;
    // Without outstanding work a poll would stop the context, and later polls would then run
    // nothing.
    asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
    client::gateway::ManualClock clock_;
    ScriptedIdle source_;
    asio::experimental::channel<void(boost::system::error_code)> ready_;
    std::vector<bool> reports_;
};

TEST_F(MonitorTest, ReportsAtOnceThenOnlyChanges) {
    EXPECT_EQ(reports_, std::vector<bool>{false}) << "the first tick is immediate";
    source_.seconds = 599.4;
    advance(2s);
    EXPECT_EQ(reports_, std::vector<bool>{false});
    source_.seconds = 600;
    // Three seconds after the start, between the ticks at 2 s and 4 s.
    advance(1s);
    EXPECT_EQ(reports_.size(), 1u) << "not before the tick";
    advance(1s);
    EXPECT_EQ(reports_, (std::vector<bool>{false, true}));
    source_.seconds = 900; // away for 15 minutes
    advance(2s);
    source_.seconds = 0.5; // back
    advance(2s);
    advance(2s);
    EXPECT_EQ(reports_, (std::vector<bool>{false, true, false}));
    source_.seconds.reset(); // the system cannot tell: not idle, no change
    advance(2s);
    EXPECT_EQ(reports_.size(), 3u);
}

TEST_F(MonitorTest, ReadyReportsTheStateAgain) {
    // Ready repeats the state even when it has not changed.
    fire_ready();
    EXPECT_EQ(reports_, (std::vector<bool>{false, false}));
    source_.seconds = 600;
    fire_ready();
    EXPECT_EQ(reports_, (std::vector<bool>{false, false, true}));
    advance(2s);
    EXPECT_EQ(reports_.size(), 3u) << "the tick after it sees no change";
}

TEST_F(MonitorTest, MissedTicksAreSkipped) {
    const auto start = clock_.now();
    const int before = source_.samples;
    // The ticks at 2, 4, 6, 8 and 10 s collapse into one sample, and the next wait ends at 12 s,
    // not at 13 s.
    advance(11s); // five ticks missed
    EXPECT_EQ(source_.samples, before + 1);
    EXPECT_EQ(clock_.sleeping(), std::vector{start + 12s}) << "the schedule keeps its 2 s grid";
}

} // namespace
} // namespace qz::desktop::idle
