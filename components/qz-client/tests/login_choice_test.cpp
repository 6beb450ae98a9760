/*
 * Plays both sides of a login question: one side calls ask() and waits on what it returns, the
 * other calls answer() with the same id. The tests follow a question from pending to gone, through
 * an answer, a timeout, a newer question or a departed waiter. Where an answer is expected it is
 * usually sent before the wait, so one thread is enough. The last tests add a second thread and
 * then the bare one-shot channel.
 */
#include "qz/client/login_choice.hpp"

#include "qz/client/api.hpp"
#include "qz/client/runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

using namespace qz::client;
using qz::protocol::Uuid;
using Clock = std::chrono::steady_clock;

namespace {

// Distinct ids without the random source.
Uuid next_id() {
    // Pre-increment makes the first id end in 1. The counter has 8 bits and no lock, so ids repeat
    // after 256 calls and must be drawn from one thread.
    static std::uint8_t next = 0;
    Uuid id;
    id.bytes[15] = ++next;
    return id;
}

// A deadline that has already passed: waiting on it never sleeps.
const Clock::time_point kPast = Clock::time_point::min();
// Long enough never to be reached by a test that passes.
Clock::time_point far_deadline() { return Clock::now() + std::chrono::seconds(30); }

} // namespace

TEST(LoginChoice, NothingPendingAtStartAndAnswersAreIgnored) {
    LoginChoice choice;
    EXPECT_FALSE(choice.pending());
    choice.answer(next_id(), true);
    choice.answer(next_id(), std::nullopt);
    EXPECT_FALSE(choice.pending());
}

TEST(LoginChoice, ConfirmReturnsTheRecordUnchangedAndAsksNothing) {
    Runtime rt(1);
    auto api = ApiClient::create(rt.executor(), "https://kelvo.test", "token");
    ASSERT_TRUE(api);
    qz::protocol::Me me;
    me.invisible = true;
    me.user.username = "jiwoo";
    me.role_ids = {next_id()};
    LoginChoice choice;
    auto got = choice.confirm(*api, me);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, me);
    EXPECT_FALSE(choice.pending());
}

TEST(LoginChoice, EachAnswerKindReachesTheWaiterAndRemovesTheQuestion) {
    // The empty answer is a value like the other two: it arrives through a successful wait,
    // whereas a missing answer shows up as an error.
    for (LoginChoice::Answer a : {LoginChoice::Answer{true}, LoginChoice::Answer{false},
                                  LoginChoice::Answer{}}) {
        LoginChoice choice;
        const Uuid id = next_id();
        auto question = choice.ask(id);
        EXPECT_EQ(choice.pending(), id);
        choice.answer(id, a);
        EXPECT_FALSE(choice.pending());
        // The answer is already there, so it is returned even though the deadline lies in the
        // past.
        auto got = question.wait_until(kPast);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, a);
    }
}

TEST(LoginChoice, SecondAnswerWithTheSameIdFindsNothing) {
    LoginChoice choice;
    const Uuid id = next_id();
    auto question = choice.ask(id);
    choice.answer(id, false);
    choice.answer(id, true);
    auto got = question.wait_until(kPast);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, LoginChoice::Answer{false});
}

TEST(LoginChoice, AnswerForAnotherIdLeavesTheQuestionPending) {
    LoginChoice choice;
    const Uuid id = next_id();
    auto question = choice.ask(id);
    choice.answer(next_id(), true);
    EXPECT_EQ(choice.pending(), id);
    // Still open: the right id still gets through.
    choice.answer(id, true);
    EXPECT_EQ(*question.wait_until(kPast), LoginChoice::Answer{true});
}

TEST(LoginChoice, NobodyAnsweringEndsTheWaitAndClearsTheQuestion) {
    LoginChoice choice;
    const Uuid id = next_id();
    auto question = choice.ask(id);
    // With no answer and a past deadline the wait gives up at once, and giving up also withdraws
    // the question.
    auto got = question.wait_until(kPast);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), RecvError::TimedOut);
    EXPECT_FALSE(choice.pending());
    choice.answer(id, true); // too late: nothing to answer, nothing reported
    EXPECT_FALSE(choice.pending());
}

TEST(LoginChoice, AnswerAfterTheWaiterIsGoneIsIgnored) {
    LoginChoice choice;
    const Uuid id = next_id();
    {
        auto question = choice.ask(id);
        EXPECT_EQ(choice.pending(), id);
    }
    // The waiter withdrew its question when it went away.
    EXPECT_FALSE(choice.pending());
    choice.answer(id, true);
    EXPECT_FALSE(choice.pending());
}

TEST(LoginChoice, ANewQuestionClosesTheOldOne) {
    LoginChoice choice;
    const Uuid first = next_id();
    const Uuid second = next_id();
    auto old_question = choice.ask(first);
    auto new_question = choice.ask(second);
    // Closed and not TimedOut, although the deadline is past: being replaced takes precedence over
    // the clock.
    EXPECT_EQ(old_question.wait_until(kPast).error(), RecvError::Closed);
    // The old waiter finishing must not withdraw the new question.
    EXPECT_EQ(choice.pending(), second);
    choice.answer(first, true);
    EXPECT_EQ(choice.pending(), second);
    choice.answer(second, true);
    EXPECT_EQ(*new_question.wait_until(kPast), LoginChoice::Answer{true});
}

TEST(LoginChoice, AnswerFromAnotherThreadWakesTheWaiter) {
    LoginChoice choice;
    const Uuid id = next_id();
    // Asked before either thread starts, so the answer cannot arrive ahead of the question.
    // Whether it comes before or during the wait is left to the scheduler, and both must work.
    auto question = choice.ask(id);
    auto waiter = std::async(std::launch::async, [&] { return question.wait_until(far_deadline()); });
    std::thread main_thread([&] { choice.answer(id, std::nullopt); });
    main_thread.join();
    // A future from std::async joins its thread when destroyed, so a failed assertion here still
    // ends because far_deadline() bounds the wait.
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto got = waiter.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, LoginChoice::Answer{});
}

TEST(OneShot, SenderLearnsWhetherAnybodyReceives) {
    {
        auto [tx, rx] = make_oneshot<int>();
        EXPECT_TRUE(tx.send(7));
        EXPECT_FALSE(tx.send(8)); // spent
        EXPECT_EQ(*rx.try_recv(), 7);
        EXPECT_EQ(rx.try_recv().error(), RecvError::Closed);
    }
    {
        auto [tx, rx] = make_oneshot<int>();
        { auto gone = std::move(rx); }
        EXPECT_FALSE(tx.send(7));
    }
    {
        auto [tx, rx] = make_oneshot<int>();
        // Empty while the sender lives reads as TimedOut, even without a wait.
        EXPECT_EQ(rx.try_recv().error(), RecvError::TimedOut);
        { auto gone = std::move(tx); }
        // A dropped sender ends the wait at once; without that the test would sit out the 30
        // seconds.
        EXPECT_EQ(rx.wait_until(far_deadline()).error(), RecvError::Closed);
    }
}
