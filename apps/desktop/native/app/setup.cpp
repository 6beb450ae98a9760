#include "app/setup.hpp"
#include "alerts/alerts.hpp"
#include "app/handle.hpp"

namespace qz::desktop {

// The notification service needs no set-up here (permission is the server's presence), so
// the tray is the whole step.
platform::Status setup_step(AppHandle& app) { return alerts::build_tray(app); }

} // namespace qz::desktop
