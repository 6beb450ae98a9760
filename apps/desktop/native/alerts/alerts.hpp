#pragma once
// Alerts: native notifications with the in-front sound, the tray icon with its menu, and the
// unread indicator (launcher badge, tray tooltip, tray icon colour).

#include "platform/common.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::alerts {

// Raises `n` as a native notification, or, while the main window is in front, only plays the
// notification sound (when n.sound). Returns at once; failures are logged, never reported.
// Any thread.
void deliver(const AppHandle& app, std::string_view title, std::string_view body, bool sound);

// Builds the tray icon ("main") with its "open" and "quit" items. Main thread.
platform::Status build_tray(AppHandle& app);

// Shows `count` on the launcher badge and the tray (tooltip, colour icon); 0 clears both.
// Error texts: "main window unavailable", "tray unavailable", "missing app icon", or the
// platform's own. Main thread.
platform::Status set_tray_unread(const AppHandle& app, std::uint32_t count);

// The tray tooltip for an unread count.
std::string tray_tooltip(std::uint32_t count);

// The monochrome tray image of an icon: every whole pixel black, its alpha scaled by how red
// it is (full from a red excess of 165); trailing bytes of a partial pixel stay as they are.
void to_template(std::vector<std::uint8_t>& rgba);
platform::Rgba template_of(platform::Rgba icon);

} // namespace qz::desktop::alerts
