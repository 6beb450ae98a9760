#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack (the generated
// routine is deep and large), while the calling thread waits.

#include "context/app_context.hpp"

#include <cstddef>
#include <functional>
#include <pthread.h>
#include <string>
#include <variant>

namespace qz::desktop {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "build_context"; // within 15 bytes

// How the thread is made: pthread_create unless a test injects another.
using ThreadCreate = std::function<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>;

struct ContextThreadFailed {
    std::string error; // the system's text
};
struct ContextBuildFailed {
    std::string what;
};
using ContextOutcome = std::variant<context::AppContext, ContextThreadFailed, ContextBuildFailed>;

ContextOutcome build_context_on_thread(const std::function<context::AppContext()>& build,
                                       const ThreadCreate& create = pthread_create);

// The start-up's reaction to a failure: its one stderr line and the exit status (101 for a
// failed build; 1 when the thread could not be made).
int report_context_failure(const ContextOutcome& outcome);

} // namespace qz::desktop
