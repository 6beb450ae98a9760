#pragma once
// Every Linux facility of the program, built in one place and handed to the core as its
// `Platform`. Constructing it creates nothing on disk and starts nothing: the single
// instance claims its lock when the core asks, the QApplication appears when the shell builds.

#include "linux/dialogs.hpp"
#include "linux/facilities.hpp"
#include "linux/instance.hpp"
#include "linux/opener.hpp"
#include "linux/qt_shell.hpp"
#include "linux/schemes.hpp"
#include "linux/updater_linux.hpp"
#include "platform/clock.hpp"
#include "platform/icon.hpp"
#include "platform/platform.hpp"

#include <memory>

namespace qz::desktop::platform::qt {

class LinuxPlatform {
public:
    // `argc`/`argv` outlive this object (Qt keeps them).
    LinuxPlatform(int& argc, char** argv);

    platform::Platform& platform() { return platform_; }

private:
    void open_external(const QUrl& url);

    QtSchemes schemes_;
    LocalInstance instance_;
    DesktopOpener opener_;
    std::unique_ptr<QtShell> shell_;
    FileDialogs dialogs_;
    std::unique_ptr<CredentialStore> credentials_ = make_credential_store();
    std::unique_ptr<Notifications> notifications_ = make_notifications();
    std::unique_ptr<Tray> tray_ = make_tray();
    std::unique_ptr<Badge> badge_ = make_badge();
    std::unique_ptr<Idle> idle_ = make_idle();
    ExecutableUpdate self_update_;
    SystemClock clock_;
    AppIcon icon_;
    platform::Platform platform_;
};

} // namespace qz::desktop::platform::qt
