#pragma once
// The log filter (SPDLOG_LEVEL, "info,qz_desktop_lib=debug,qz_client=debug" style) and the
// loggers of the desktop program.
//
// A filter is comma-separated directives: a bare level sets the default; "target=level" sets
// the level of that module path and everything beneath it ("qz_client" covers
// "qz_client::gateway", not "qz_clientx"); the longest matching target wins. Loggers made at
// any time (also the client core's module loggers) are filtered by their name, because the
// filter sits in the one sink every logger shares.

#include <memory>
#include <optional>
#include <spdlog/common.h>
#include <spdlog/logger.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::desktop {

inline constexpr std::string_view kDefaultLogFilter = "info,qz_desktop_lib=debug,qz_client=debug";

class LogFilter {
public:
    // Empty: not a valid filter (an unknown level, an empty target, an empty text).
    static std::optional<LogFilter> parse(std::string_view text);
    // The variable's filter; the default when it is unset or not valid.
    static LogFilter from_env(const char* value);

    spdlog::level::level_enum level_for(std::string_view target) const;
    // The lowest level any target may log at.
    spdlog::level::level_enum most_verbose() const;

private:
    spdlog::level::level_enum default_ = spdlog::level::info;
    std::vector<std::pair<std::string, spdlog::level::level_enum>> targets_;
};

// Makes a sink writing "time level target: message fields" lines, filtered by `filter`, the
// default logger's only sink. Called first, before any logger exists.
void install_logging(const LogFilter& filter, spdlog::sink_ptr out);

// The logger for a target ("qz_desktop_lib::commands"), sharing the default logger's sinks.
std::shared_ptr<spdlog::logger> logger(const std::string& target);

} // namespace qz::desktop
