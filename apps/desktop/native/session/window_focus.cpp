#include "session/window_focus.hpp"

#include "app/handle.hpp"

#include <chrono>
#include <future>
#include <memory>

namespace qz::desktop::session {

namespace {
// The main thread answers at once unless it is busy; a late answer must not hold up a
// notification for long.
constexpr std::chrono::seconds kMainThreadWait{2};
} // namespace

bool main_window_focused(const AppHandle& app) {
    auto answer = std::make_shared<std::promise<bool>>();
    auto result = answer->get_future();
    app.platform.shell.post([&shell = app.platform.shell, answer] {
        const auto* window = shell.window("main");
        answer->set_value(window && window->is_visible() && window->is_focused());
    });
    if (result.wait_for(kMainThreadWait) != std::future_status::ready)
        return false;
    return result.get();
}

} // namespace qz::desktop::session
