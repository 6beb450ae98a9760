/*
 * Finds or builds a named logger that shares the default logger's sinks.
 */
#include "detail/module_log.hpp"

#include <spdlog/spdlog.h>

namespace qz::client::detail {

std::shared_ptr<spdlog::logger> module_logger(const std::string& name) {
    if (auto existing = spdlog::get(name))
        return existing;
    auto base = spdlog::default_logger();
    auto made =
        base ? std::make_shared<spdlog::logger>(name, base->sinks().begin(), base->sinks().end())
             : std::make_shared<spdlog::logger>(name);
    // Another thread may have registered the name meanwhile; theirs wins.
    try {
        // Registering throws when the name is taken, so a caller that lost the race looks the name
        // up again and drops its own logger.
        spdlog::initialize_logger(made);
    } catch (const spdlog::spdlog_ex&) {
        if (auto existing = spdlog::get(name))
            return existing;
    }
    return made;
}

} // namespace qz::client::detail
