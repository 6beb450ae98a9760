#include "app/startup_stages.hpp"

#include "app/logging.hpp"

#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace qz::desktop {

namespace {

// The process's start in seconds of the boot clock: field 22 of /proc/self/stat, in clock ticks.
double start_seconds() {
    std::ifstream in("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    const auto close = stat.rfind(')'); // the command name may hold blanks
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? std::stod(field) / static_cast<double>(ticks) : -1;
}

} // namespace

double ms_since_exec() {
    static const double start = start_seconds();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    return start < 0 ? -1 : (seconds - start) * 1000;
}

void startup_stage(std::string_view stage) {
    static const auto log = logger("qz_desktop_lib::startup");
    // Reading the process's start time is left to starts that log it.
    if (!log->should_log(spdlog::level::debug))
        return;
    log->debug("startup stage={} since_exec_ms={:.0f}", stage, ms_since_exec());
}

} // namespace qz::desktop
