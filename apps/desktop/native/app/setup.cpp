#include "app/setup.hpp"
#include "app/handle.hpp"

namespace qz::desktop {

// The notification and tray issues add their steps here, in that order.
platform::Status setup_step(AppHandle&) { return platform::ok(); }

} // namespace qz::desktop
