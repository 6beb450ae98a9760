#include "linux/log.hpp"

#include "app/logging.hpp"

namespace qz::desktop::platform::qt {

spdlog::logger& shell_log() {
    // Made on first use, after start-up installed the program's sink and filter.
    static const std::shared_ptr<spdlog::logger> log = qz::desktop::logger("qz_desktop_lib::shell");
    return *log;
}

} // namespace qz::desktop::platform::qt
