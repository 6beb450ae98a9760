#pragma once
// Every platform facility in one place; `run` and the door hand this to the core.

#include "platform/badge.hpp"
#include "platform/bridge.hpp"
#include "platform/clock.hpp"
#include "platform/credentials.hpp"
#include "platform/dialog.hpp"
#include "platform/icon.hpp"
#include "platform/idle.hpp"
#include "platform/instance.hpp"
#include "platform/notifications.hpp"
#include "platform/opener.hpp"
#include "platform/scheme.hpp"
#include "platform/self_update.hpp"
#include "platform/shell.hpp"
#include "platform/tray.hpp"
#include "platform/window.hpp"

#include <memory>

namespace qz::desktop::platform {

struct Platform {
    Shell& shell;
    Schemes& schemes;
    SingleInstance& instance;
    Opener& opener;
    Dialogs& dialogs;
    CredentialStore& credentials;
    Notifications& notifications;
    Tray& tray;
    Badge& badge;
    Idle& idle;
    SelfUpdate& self_update;
    Clock& clock;
    AppIcon& icon; // filled from the application context at start-up
    // The page's end of the command bridge: answers, events, channel messages.
    std::shared_ptr<PageLink> page;
};

} // namespace qz::desktop::platform
