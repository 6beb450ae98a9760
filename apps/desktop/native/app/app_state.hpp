#pragma once
// The one piece of shared state every command and handler reaches.

#include "app/async_mutex.hpp"
#include "cloud/cloud.hpp"
#include "files/files.hpp"
#include "session/session.hpp"

#include <memory>
#include <optional>

namespace qz::desktop {

struct AppState {
    // The signed-in session; held only to copy what a caller needs or to swap the session.
    AsyncLocked<std::optional<Session>> session;
    std::shared_ptr<Files> files = std::make_shared<Files>();
    std::shared_ptr<Cloud> cloud = std::make_shared<Cloud>();
};

} // namespace qz::desktop
