#pragma once
// Session establishment, shared by the two sign-in commands: the login is stored first, then
// the session starts and is installed in the session slot.

#include "commands/frame.hpp"

#include "qz/client/api.hpp"
#include "qz/protocol/api_responses.hpp"

#include <boost/asio/awaitable.hpp>

namespace qz::desktop {
struct AppHandle;
class Session;
} // namespace qz::desktop

namespace qz::desktop::commands {

// Stores the login (automatic login or not, and the last server), starts the session and
// installs it; the SessionInfo, or the "file" error after signing the new token out again.
boost::asio::awaitable<Answer> save_session(AppHandle& app, client::ApiClient client,
                                            protocol::api::LoginResponse answer, bool auto_login,
                                            Channel visibility);

// Installs `session` in the session slot, dropping the one that was there; answers null.
boost::asio::awaitable<Answer> begin(AppHandle& app, Session session);

} // namespace qz::desktop::commands
