#pragma once
// Native notifications and their permission, as the system's notification service offers them.

#include "platform/common.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace qz::desktop::platform {

struct Notification {
    std::string id; // a fresh time-ordered UUID per request
    std::string title;
    std::string body;
    bool sound = false;
};

class Notifications {
public:
    // The service's verdict on one notification: shown, or the service's numeric error code.
    // Dropping the callback without calling it means no verdict will come.
    using Delivered = std::function<void(qz::Result<void, std::int64_t>)>;

    virtual ~Notifications() = default;
    // Whether this program may talk to the service at all (it runs as the installed program).
    virtual bool installed() = 0;
    // Any thread; `done` runs at most once, on any thread.
    virtual void show(Notification n, Delivered done) = 0;
    // "linux", "macos", ...
    virtual std::string platform_name() const = 0;
    // The permission ("enabled", "unknown", ...); `request`: ask the user first when it is
    // undecided. Blocking: call from the pool for blocking work.
    virtual std::string permission(bool request) = 0;
    // Opens the system's notification settings for this program. Main thread.
    virtual Status open_settings() = 0;
    // Plays the notification sound alone (the window is in front). Main thread.
    virtual Status play_sound() = 0;
};

} // namespace qz::desktop::platform
