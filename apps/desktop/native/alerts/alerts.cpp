#include "alerts/alerts.hpp"

#include "alerts/texts.hpp"
#include "app/handle.hpp"
#include "app/logging.hpp"
#include "app/window.hpp"
#include "notification_settings/notification_settings.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace qz::desktop::alerts {

namespace {

spdlog::logger& log() {
    static const auto l = logger("qz_desktop_lib::alerts");
    return *l;
}

// The main window exists, is visible and has the focus; anything else (or a failure to ask)
// is "not in front".
bool main_window_focused(const AppHandle& app) {
    auto* window = app.platform.shell.window(kMainWindow);
    return window && window->is_visible() && window->is_focused();
}

} // namespace

void deliver(const AppHandle& app, std::string_view title, std::string_view body, bool sound) {
    if (main_window_focused(app)) {
        if (sound)
            app.platform.shell.post([&service = app.platform.notifications] { (void)service.play_sound(); });
        return;
    }
    boost::asio::co_spawn(
        app.executor,
        // A copy of the handle: the caller's may be gone before the verdict is.
        [app, title = std::string(title), body = std::string(body),
         sound]() -> boost::asio::awaitable<void> {
            auto verdict = co_await notification_settings::show(app, title, body, sound);
            if (!verdict)
                log().warn("desktop notification failed error=\"{}\"", verdict.error());
        },
        boost::asio::detached);
}

std::string tray_tooltip(std::uint32_t count) {
    if (count == 0)
        return std::string(texts::kProduct);
    return fmt::format(fmt::runtime(texts::kTrayUnread), texts::kProduct, count);
}

void to_template(std::vector<std::uint8_t>& rgba) {
    const std::size_t whole = rgba.size() / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        const unsigned r = rgba[i];
        const unsigned m = std::min(rgba[i + 1], rgba[i + 2]);
        const unsigned excess = r >= m ? r - m : 0;
        const unsigned f = std::min(255u, excess * 255 / 165);
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
        rgba[i + 3] = static_cast<std::uint8_t>(rgba[i + 3] * f / 255);
    }
}

platform::Rgba template_of(platform::Rgba icon) {
    to_template(icon.pixels);
    return icon;
}

platform::Status build_tray(AppHandle& app) {
    std::optional<platform::Rgba> icon = app.platform.icon.default_window_icon();
    if (icon)
        to_template(icon->pixels);
    std::vector<platform::TrayMenuItem> menu = {
        {"open", fmt::format(fmt::runtime(texts::kTrayOpen), texts::kProduct)},
        {"quit", std::string(texts::kTrayQuit)},
    };
    return app.platform.tray.build(
        icon, tray_tooltip(0), std::move(menu),
        [&app](const std::string& item) {
            if (item == "open")
                show_main_window(app);
            else if (item == "quit")
                app.platform.shell.quit(0);
        },
        [&app] { show_main_window(app); });
}

platform::Status set_tray_unread(const AppHandle& app, std::uint32_t count) {
    if (!app.platform.shell.window(kMainWindow))
        return platform::failed(std::string(texts::kNoMainWindow));
    const auto badge = app.platform.badge.set_count(count);
    auto& tray = app.platform.tray;
    if (!tray.present())
        return platform::failed(std::string(texts::kNoTray));
    auto icon = app.platform.icon.default_window_icon();
    if (!icon)
        return platform::failed(std::string(texts::kNoIcon));
    (void)tray.set_tooltip(tray_tooltip(count));
    const bool unread = count != 0;
    const auto changed = unread ? tray.set_icon(*icon, false) : tray.set_icon(template_of(std::move(*icon)), true);
    if (!badge)
        return badge;
    return changed;
}

} // namespace qz::desktop::alerts
