#pragma once
// The application's default window icon (the context's icon), as the tray and the unread
// indicator use it. Start-up fills it from the context; the door's "icon" fake can take it
// away.

#include "platform/common.hpp"

#include <mutex>
#include <optional>
#include <utility>

namespace qz::desktop::platform {

class AppIcon {
public:
    // A copy: callers convert it freely. Empty: there is none. Any thread.
    std::optional<Rgba> default_window_icon() const {
        std::lock_guard lock(mutex_);
        if (!present_)
            return std::nullopt;
        return icon_;
    }
    void set(std::optional<Rgba> icon) {
        std::lock_guard lock(mutex_);
        icon_ = std::move(icon);
    }
    void set_present(bool present) {
        std::lock_guard lock(mutex_);
        present_ = present;
    }

private:
    mutable std::mutex mutex_;
    std::optional<Rgba> icon_;
    bool present_ = true;
};

} // namespace qz::desktop::platform
