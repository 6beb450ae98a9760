#pragma once
// The Linux facilities that their own modules build (credential store, notifications, tray,
// badge, idle seconds). Each factory is defined in that facility's file.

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

} // namespace qz::desktop::platform::qt
