#pragma once
// Loggers named by module path ("qz_client::gateway"), so the program's log filter reaches
// them by name; they write where the default logger writes.

#include <spdlog/logger.h>
#include <string>

namespace qz::client::detail {

// The logger registered under `name`, made and registered on first use with the registry's
// level for that name (or the global one).
std::shared_ptr<spdlog::logger> module_logger(const std::string& name);

} // namespace qz::client::detail
