#pragma once
// Start-up stages in the debug log (target "qz_desktop_lib::startup"), each with the time since
// the process was executed, so the way to the first painted page can be read from one start:
//   startup stage=window shown since_exec_ms=212
// The time counts from the kernel's start time of the process (10 ms steps), so the loading of
// the libraries before main is included.

#include <string_view>

namespace qz::desktop {

// Milliseconds since the process was executed.
double ms_since_exec();

// Logs one stage at debug level.
void startup_stage(std::string_view stage);

} // namespace qz::desktop
