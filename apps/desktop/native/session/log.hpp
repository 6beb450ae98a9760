#pragma once
// The loggers of the session's modules, named by module path so the log filter reaches them.

#include <spdlog/logger.h>

namespace qz::desktop::session::log {

spdlog::logger& session(); // "qz_desktop_lib::session"
spdlog::logger& files();   // "qz_desktop_lib::files"

} // namespace qz::desktop::session::log
