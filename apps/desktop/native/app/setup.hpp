#pragma once
// The set-up step: runs once the event loop is ready and the window "main" exists (the
// notification delegate, then the tray). An error stops the program.

#include "platform/common.hpp"

namespace qz::desktop {

struct AppHandle;

platform::Status setup_step(AppHandle& app);

} // namespace qz::desktop
