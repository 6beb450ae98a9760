#pragma once
// The main window's native behaviour: brought back by show_main_window, hidden on close,
// file drops registered and reported to the page. Main thread.

#include "platform/window.hpp"

namespace qz::desktop {

struct AppHandle;

inline constexpr const char* kMainWindow = "main";

// Un-minimises, shows and focuses the window "main", in that order; a failed request is
// ignored and the next one still sent. Nothing when there is no such window.
void show_main_window(AppHandle& app);

// The window-event handler: "files://drag" / "files://dropped" for drags and drops, and a
// close request of "main" turned into hiding it.
platform::CloseAction on_window_event(AppHandle& app, platform::Window& window,
                                      const platform::WindowEvent& event);

} // namespace qz::desktop
