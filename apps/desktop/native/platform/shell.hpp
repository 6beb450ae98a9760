#pragma once
// The desktop shell: builds the application from its context, creates its windows, runs the
// event loop on the calling (main) thread and lets other threads post work onto it.

#include "platform/bridge.hpp"
#include "platform/common.hpp"
#include "platform/window.hpp"

#include <functional>
#include <string_view>

namespace qz::desktop::context {
struct AppContext;
}

namespace qz::desktop::platform {

// Events of the application as a whole.
enum class RunEvent { ready, reopen, exit_requested, exit };

// The core's hooks, installed before the application is built; all called on the main thread.
struct ShellHooks {
    // Runs once the event loop is ready and the context's windows exist; an error stops start-up.
    std::function<Status()> setup;
    std::function<CloseAction(Window&, const WindowEvent&)> window_event;
    std::function<void(RunEvent)> run_event;
    // A call text from the page's bridge with its sender.
    std::function<void(std::string_view text, const Caller& caller)> command;
};

class Shell {
public:
    virtual ~Shell() = default;

    // Builds the application (windows are created when the loop is ready). Error: why not.
    virtual Status build(const context::AppContext& context, ShellHooks hooks) = 0;
    // Runs the event loop until the program quits; answers the exit status.
    virtual int run() = 0;
    // Ends the event loop with `status`. Any thread.
    virtual void quit(int status) = 0;

    // The window with this label, or nullptr. Main thread.
    virtual Window* window(std::string_view label) = 0;

    // Runs `task` on the main thread, after what is queued there already. Any thread.
    virtual void post(std::function<void()> task) = 0;
};

} // namespace qz::desktop::platform
