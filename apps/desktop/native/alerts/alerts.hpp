#pragma once
// Native notifications of the session. The notification issue builds the delivery; until then
// nothing is shown.

#include <string_view>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::alerts {

// Shows a notification (with the notification sound when `sound`); failures are logged, never
// reported. Any thread.
void deliver(const AppHandle& app, std::string_view title, std::string_view body, bool sound);

} // namespace qz::desktop::alerts
