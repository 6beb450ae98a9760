#include "session/log.hpp"

#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace qz::desktop::session::log {

namespace {
// Registered on first use with the registry's level for the name, writing where the default
// logger writes.
std::shared_ptr<spdlog::logger> named(const std::string& name) {
    if (auto existing = spdlog::get(name))
        return existing;
    auto base = spdlog::default_logger();
    auto made = base ? std::make_shared<spdlog::logger>(name, base->sinks().begin(),
                                                        base->sinks().end())
                     : std::make_shared<spdlog::logger>(name);
    try {
        spdlog::initialize_logger(made);
    } catch (const spdlog::spdlog_ex&) {
        if (auto existing = spdlog::get(name))
            return existing;
    }
    return made;
}
} // namespace

spdlog::logger& session() {
    static const auto l = named("qz_desktop_lib::session");
    return *l;
}
spdlog::logger& files() {
    static const auto l = named("qz_desktop_lib::files");
    return *l;
}

} // namespace qz::desktop::session::log
