/*
 * Checks that the application context is built on a thread of its own and that each outcome
 * becomes an exit code. The build returns a variant holding the context, a failure inside the
 * builder or a failure to create the thread, and report_context_failure turns these into 0, 101 or
 * 1, with a line on stderr for the failures.
 */
#include "app/context_thread.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qz::desktop {
namespace {

TEST(ContextThread, BuildsOnANamedThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    // Linux limits thread names to 16 bytes with the terminating zero; "build_context" takes 14.
    char name[16] = {};
    auto outcome = build_context_on_thread([&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
        return context::make_door_context();
    });
    ASSERT_TRUE(std::holds_alternative<context::AppContext>(outcome));
    EXPECT_EQ(std::get<context::AppContext>(outcome).identifier, "net.tamsel.kelvo");
    EXPECT_EQ(stack, 8'388'608u);
    EXPECT_STREQ(name, "build_context");
    EXPECT_EQ(report_context_failure(outcome), 0);
}

TEST(ContextThread, FailuresEndTheStartUpWithOneLine) {
    auto failed = build_context_on_thread(
        []() -> context::AppContext { throw std::runtime_error("bad version"); });
    ASSERT_TRUE(std::holds_alternative<ContextBuildFailed>(failed));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(report_context_failure(failed), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "the generated application context failed during creation\n");

    // The second argument stands in for pthread_create, which returns its error number instead of
    // setting errno; the message ends with the text for EAGAIN.
    auto no_thread = build_context_on_thread(
        context::make_door_context,
        [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; });
    ASSERT_TRUE(std::holds_alternative<ContextThreadFailed>(no_thread));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(report_context_failure(no_thread), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "unable to create thread with 8MiB stack: Resource temporarily unavailable\n");
}

} // namespace
} // namespace qz::desktop
