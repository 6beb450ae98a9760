#include "app/logging.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace qz::desktop {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::optional<spdlog::level::level_enum> level_named(std::string_view s) {
    std::string l(s);
    std::transform(l.begin(), l.end(), l.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (l == "trace")
        return spdlog::level::trace;
    if (l == "debug")
        return spdlog::level::debug;
    if (l == "info")
        return spdlog::level::info;
    if (l == "warn" || l == "warning")
        return spdlog::level::warn;
    if (l == "error")
        return spdlog::level::err;
    if (l == "off")
        return spdlog::level::off;
    return std::nullopt;
}

bool covers(std::string_view target, std::string_view name) {
    if (name.size() < target.size() || name.substr(0, target.size()) != target)
        return false;
    return name.size() == target.size() || name.substr(target.size(), 2) == "::";
}

// Passes a message on when its logger's name may log at its level.
class FilterSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    FilterSink(LogFilter filter, spdlog::sink_ptr out)
        : filter_(std::move(filter)), out_(std::move(out)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const std::string_view name(msg.logger_name.data(), msg.logger_name.size());
        if (msg.level >= filter_.level_for(name))
            out_->log(msg);
    }
    void flush_() override { out_->flush(); }

private:
    LogFilter filter_;
    spdlog::sink_ptr out_;
};

} // namespace

std::optional<LogFilter> LogFilter::parse(std::string_view text) {
    LogFilter f;
    bool any = false;
    while (true) {
        const auto comma = text.find(',');
        const auto part = trim(text.substr(0, comma));
        if (!part.empty()) {
            any = true;
            const auto eq = part.find('=');
            if (eq == std::string_view::npos) {
                const auto l = level_named(part);
                if (!l)
                    return std::nullopt;
                f.default_ = *l;
            } else {
                const auto target = trim(part.substr(0, eq));
                const auto l = level_named(trim(part.substr(eq + 1)));
                if (target.empty() || !l)
                    return std::nullopt;
                f.targets_.emplace_back(std::string(target), *l);
            }
        }
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (!any)
        return std::nullopt;
    return f;
}

LogFilter LogFilter::from_env(const char* value) {
    if (value)
        if (auto f = parse(value))
            return *f;
    return *parse(kDefaultLogFilter);
}

spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
    std::size_t best = 0;
    auto level = default_;
    bool found = false;
    for (const auto& [t, l] : targets_) {
        // Later directives for the same target replace earlier ones.
        if (covers(t, target) && (!found || t.size() >= best)) {
            best = t.size();
            level = l;
            found = true;
        }
    }
    return level;
}

spdlog::level::level_enum LogFilter::most_verbose() const {
    auto m = default_;
    for (const auto& [t, l] : targets_)
        m = std::min(m, l);
    return m;
}

void install_logging(const LogFilter& filter, spdlog::sink_ptr out) {
    out->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%Y-%m-%dT%H:%M:%S.%fZ %l %n: %v", spdlog::pattern_time_type::utc));
    auto sink = std::make_shared<FilterSink>(filter, std::move(out));
    auto root = std::make_shared<spdlog::logger>("", sink);
    // Loggers stop nothing themselves; the sink decides by name.
    root->set_level(filter.most_verbose());
    spdlog::set_default_logger(root);
    spdlog::set_level(filter.most_verbose());
    // Loggers made before (should there be any) now write through the filter too.
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) {
        l->sinks().assign(1, sink);
        l->set_level(filter.most_verbose());
    });
}

std::shared_ptr<spdlog::logger> logger(const std::string& target) {
    if (auto existing = spdlog::get(target))
        return existing;
    auto base = spdlog::default_logger();
    auto made =
        std::make_shared<spdlog::logger>(target, base->sinks().begin(), base->sinks().end());
    try {
        spdlog::initialize_logger(made);
    } catch (const spdlog::spdlog_ex&) {
        if (auto existing = spdlog::get(target))
            return existing;
    }
    return made;
}

} // namespace qz::desktop
