#pragma once
// Native notifications and their permission.

#include "platform/common.hpp"

#include <functional>
#include <string>

namespace qz::desktop::platform {

struct Notification {
    std::string title;
    std::string body;
    bool sound = false;
};

class Notifications {
public:
    // The platform's verdict on one notification: delivered, or its error text.
    using Delivered = std::function<void(Status)>;
    // The permission as the platform names it ("enabled", "unknown", ...).
    using PermissionAnswer = std::function<void(std::string platform, std::string permission)>;

    virtual ~Notifications() = default;
    // Any thread; `done` may run on any thread, at most once.
    virtual void show(Notification n, Delivered done) = 0;
    // `request`: ask the user first when the permission is undecided. Blocking: call from the
    // pool for blocking work.
    virtual void permission(bool request, PermissionAnswer done) = 0;
    // Opens the system's notification settings for this program.
    virtual Status open_settings() = 0;
    // Plays the notification sound alone (the window is in front).
    virtual Status play_sound() = 0;
};

} // namespace qz::desktop::platform
