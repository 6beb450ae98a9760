/*
 * Broadcasts the count as a D-Bus signal on the session bus; the desktop-entry address built once
 * in the constructor tells listeners whose icon is meant.
 */
#include "linux/badge.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace qz::desktop::platform::qt {

namespace {
constexpr const char* kPath = "/net/tamsel/kelvo/launcher";
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
} // namespace

LauncherBadge::LauncherBadge(const std::string& identifier)
    : app_uri_("application://" + identifier + ".desktop") {}

Status LauncherBadge::set_count(std::uint32_t count) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return failed("launcher badge: " + bus.lastError().message().toStdString());
    QVariantMap props;
    props.insert("count", static_cast<qint64>(count));
    // Zero hides the badge: 3 sends count 3 with count-visible true, 0 sends count 0 with false.
    props.insert("count-visible", count != 0);
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "Update");
    signal << QString::fromStdString(app_uri_) << props;
    // send only queues the signal, so ok does not mean that a dock received it.
    if (!bus.send(signal))
        return failed("launcher badge: " + bus.lastError().message().toStdString());
    return ok();
}

} // namespace qz::desktop::platform::qt
