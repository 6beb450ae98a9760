#pragma once
// Notification delivery with its verdict, the notification permission and the system
// settings: the platform-neutral half (the platform's half is platform::Notifications).

#include "platform/notifications.hpp"
#include "qz/client/gateway_clock.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/result.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::notification_settings {

// How long one request waits for the notification service's verdict.
inline constexpr std::chrono::seconds kVerdictLimit{5};

// Hands one notification to the system and waits up to kVerdictLimit for its verdict.
// Errors (Korean texts): not installed, the service's error with its code, no verdict.
// Runs on the runtime; it holds no thread while it waits.
boost::asio::awaitable<Result<void, std::string>> show(const AppHandle& app, std::string title,
                                                       std::string body, bool sound);
// The same against a given service and clock.
boost::asio::awaitable<Result<void, std::string>> show(platform::Notifications& service,
                                                       std::string title, std::string body,
                                                       bool sound, client::gateway::Clock& clock);

struct NotificationStatus {
    std::string platform;
    std::string permission; // "enabled", "unknown", "undecided", "banners_off", "sound_off", "denied"
    bool operator==(const NotificationStatus&) const = default;
};
QZ_JSON_RECORD(NotificationStatus, "NotificationStatus",
               QZ_FIELD(platform, "platform", required),
               QZ_FIELD(permission, "permission", required));

// Asks the platform on the pool for blocking work; never fails ("unknown" when it cannot tell).
boost::asio::awaitable<NotificationStatus> notification_status(const AppHandle& app, bool request);

// Whether the program runs as the installed application: the executable is
// <prefix>/bin/norvale-kelvo and <prefix>/share/applications/<identifier>.desktop exists.
bool installed_at(const std::filesystem::path& executable, std::string_view identifier);

// Text for a notification service that renders markup in bodies: & < > " ' as entities.
std::string escape_markup(std::string_view text);

} // namespace qz::desktop::notification_settings
