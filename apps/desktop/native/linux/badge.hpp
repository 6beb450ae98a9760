#pragma once
// The unread count on the launcher icon through the Unity LauncherEntry signal, which docks
// and panels of most Linux desktops listen to.

#include "platform/badge.hpp"

#include <string>

namespace qz::desktop::platform::qt {

class LauncherBadge final : public Badge {
public:
    // `identifier`: the application id; the entry is "application://<identifier>.desktop".
    explicit LauncherBadge(const std::string& identifier);
    Status set_count(std::uint32_t count) override;

private:
    std::string app_uri_;
};

} // namespace qz::desktop::platform::qt
