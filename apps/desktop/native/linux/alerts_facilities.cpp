// The Linux alert facilities as the platform builds them: for the program running from
// /proc/self/exe under the application id.
#include "linux/badge.hpp"
#include "linux/idle.hpp"
#include "linux/notifier.hpp"
#include "linux/tray.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

namespace qz::desktop::platform::qt {

namespace {
constexpr const char* kIdentifier = "net.tamsel.kelvo";
}

std::unique_ptr<Notifications> make_notifications() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return std::make_unique<Notifier>(ec ? std::filesystem::path() : exe, kIdentifier);
}

std::unique_ptr<Tray> make_tray() { return std::make_unique<QtTray>(); }
std::unique_ptr<Badge> make_badge() { return std::make_unique<LauncherBadge>(kIdentifier); }
std::unique_ptr<Idle> make_idle() { return std::make_unique<XIdle>(); }

} // namespace qz::desktop::platform::qt
