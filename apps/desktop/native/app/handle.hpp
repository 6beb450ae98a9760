#pragma once
// The application handle: what a command body or a handler reaches besides its arguments.
// It outlives every task that holds it (the program and the door wait for open calls).

#include "app/app_state.hpp"
#include "app/emitter.hpp"
#include "app/settings.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"
#include "qz/client/login_choice.hpp"
#include "update/update.hpp"

#include <boost/asio/any_io_executor.hpp>

namespace qz::desktop {

struct AppHandle {
    platform::Platform& platform;
    const context::AppContext& context;
    const Settings& settings;
    Emitter& emitter;
    AppState& state;
    client::LoginChoice& login_choice;
    update::Pending& pending;
    boost::asio::any_io_executor executor; // the shared runtime's tasks
    boost::asio::any_io_executor blocking; // its pool for blocking work
};

} // namespace qz::desktop
