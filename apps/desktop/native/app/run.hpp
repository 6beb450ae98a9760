#pragma once
// The program's start-up, in its fixed order: logging, the application context (on its own
// thread), the single instance, the shared state, the "qzfile" scheme, the hooks, then the
// shell's event loop. Platform-neutral: it drives the platform layer it is given.

#include "app/context_thread.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <optional>
#include <spdlog/common.h>
#include <string>

namespace qz::desktop {

struct RunOptions {
    std::function<context::AppContext()> make_context;
    spdlog::sink_ptr log_sink;                 // where log lines go (the program: stdout)
    std::optional<std::string> default_server; // replaces the built-in one for this run
    std::optional<std::string> update_pubkey;  // replaces the context's update key (the door)
    std::optional<std::string> p2p_bind;       // replaces "0.0.0.0:0" for transfers (the door)
    ThreadCreate create_thread = pthread_create;
};

// Runs the program on the calling (main) thread; answers the process exit status.
int run(platform::Platform& platform, RunOptions options);

} // namespace qz::desktop
