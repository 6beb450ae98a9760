/*
 * Trims the configured server address once and reports it, beside the app's version, as both the
 * default server and the update server.
 */
#include "update/update.hpp"

#include "app/handle.hpp"

namespace qz::desktop::update {

std::optional<std::string> baked(std::optional<std::string_view> address) {
    if (!address)
        return std::nullopt;
    std::string_view s = *address;
    constexpr std::string_view kBlank = " \t\n\r\f\v";
    const auto first = s.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return std::nullopt;
    s = s.substr(first, s.find_last_not_of(kBlank) - first + 1);
    while (!s.empty() && s.back() == '/')
        s.remove_suffix(1);
    // An address made only of slashes, such as " // ", ends up empty here and counts as none.
    if (s.empty())
        return std::nullopt;
    return std::string(s);
}

BuildInfo build_info(const AppHandle& app) {
    const auto server = baked(app.settings.default_server);
    return BuildInfo{std::string(app.context.version), server, server};
}

} // namespace qz::desktop::update
