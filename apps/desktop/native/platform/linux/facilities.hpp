#pragma once
// The Linux facilities that their own modules build (credential store, notifications, tray,
// badge, idle seconds). Each factory is defined in that facility's file; until a
// facility is built, its *_unbuilt.cpp answers every request with "not available yet".

#include "platform/badge.hpp"
#include "platform/credentials.hpp"
#include "platform/idle.hpp"
#include "platform/notifications.hpp"
#include "platform/tray.hpp"

#include <memory>

namespace qz::desktop::platform::qt {

std::unique_ptr<CredentialStore> make_credential_store();
std::unique_ptr<Notifications> make_notifications();
std::unique_ptr<Tray> make_tray();
std::unique_ptr<Badge> make_badge();
std::unique_ptr<Idle> make_idle();

// The one answer of a facility that is not built yet.
inline std::string unbuilt(std::string_view facility) {
    return std::string(facility) + " is not available yet";
}

} // namespace qz::desktop::platform::qt
