/*
 * Fills a login place from the application handle, carrying an empty folder setting as an error
 * for later login calls to report, and hands out one steady clock shared by its callers.
 */
#include "session/login_place.hpp"

namespace qz::desktop::session {

LoginPlace login_place(const AppHandle& app) {
    LoginPlace place{std::filesystem::path(), &app.platform.credentials,
                     std::string(app.context.identifier)};
    if (app.settings.config_dir.empty())
        place.folder = unexpected(std::string("no configuration folder"));
    else
        place.folder = app.settings.config_dir;
    return place;
}

std::shared_ptr<client::gateway::Clock> clock_of(const AppHandle&) {
    static const auto clock = client::gateway::steady_clock();
    return clock;
}

} // namespace qz::desktop::session
