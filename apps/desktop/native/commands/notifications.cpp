// Unread badge and notification commands.
#include "alerts/alerts.hpp"
#include "alerts/texts.hpp"
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "notification_settings/notification_settings.hpp"

namespace qz::desktop::commands {

// Runs to its end without suspending, hence the plain Answer. A failure goes back as a bare JSON
// string, not as a code and message record.
Answer set_tray_unread(AppHandle& app, Call& call) {
    Args a(call);
    const auto count = a.get<std::uint32_t>("count");
    if (!a)
        return a.failure();
    if (auto set = alerts::set_tray_unread(app, count); !set)
        return Answer::text(set.error());
    return Answer::null();
}

// The page's flag is handed through unchanged, and the resulting status is serialised as the
// answer.
boost::asio::awaitable<Answer> notification_status(AppHandle& app, Call call) {
    Args a(call);
    const bool request = a.get<bool>("request");
    if (!a)
        co_return a.failure();
    const auto status = co_await notification_settings::notification_status(app, request);
    co_return ok(status);
}

// The focus of the window is not asked: the test is shown even while the window is in front.
boost::asio::awaitable<Answer> test_notification(AppHandle& app, Call) {
    // The constants are copied into strings of their own because show is given them by move.
    std::string title(alerts::texts::kProduct);
    std::string body(alerts::texts::kTestBody);
    auto shown = co_await notification_settings::show(app, std::move(title), std::move(body), true);
    if (!shown)
        co_return Answer::text(shown.error());
    co_return Answer::null();
}

// A false result from the platform becomes a text answer; success carries no data, so the page
// gets null.
Answer open_notification_settings(AppHandle& app, Call&) {
    if (!app.platform.notifications.open_settings())
        return Answer::text(alerts::texts::kSettingsUnavailable);
    return Answer::null();
}

} // namespace qz::desktop::commands
