#pragma once
// Whether the main window is in front: shown and holding the focus. Notification delivery
// asks it to choose between a banner and a bare sound.

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::session {

// Any thread but the main one (it asks the main thread and waits briefly); false when the
// window is missing, hidden or unfocused, or the main thread does not answer in time.
bool main_window_focused(const AppHandle& app);

} // namespace qz::desktop::session
