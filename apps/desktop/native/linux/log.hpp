#pragma once
// The Qt layer's logger, target "qz_desktop_lib::shell"; its level follows the program's filter.

#include <memory>
#include <spdlog/logger.h>

namespace qz::desktop::platform::qt {

spdlog::logger& shell_log();

} // namespace qz::desktop::platform::qt
