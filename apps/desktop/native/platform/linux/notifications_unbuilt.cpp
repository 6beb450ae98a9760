/*
 * Stands in for the notification service: nothing is shown or played, and the caller learns so
 * through its callback or the returned Status.
 */
#include "platform/linux/facilities.hpp"

namespace qz::desktop::platform::qt {
namespace {

class UnbuiltNotifications final : public Notifications {
public:
    // The callback runs before this returns, so the caller must not hold a lock that it takes.
    void show(Notification, Delivered done) override { done(failed(unbuilt("notifications"))); }
    void permission(bool, PermissionAnswer done) override { done("linux", "unknown"); }
    Status open_settings() override { return failed(unbuilt("the notification settings")); }
    Status play_sound() override { return failed(unbuilt("the notification sound")); }
};

} // namespace

std::unique_ptr<Notifications> make_notifications() {
    return std::make_unique<UnbuiltNotifications>();
}

} // namespace qz::desktop::platform::qt
