#pragma once
// The command table and its dispatcher: 60 names, 5 answered on the main thread, 55 as
// detached tasks on the shared runtime; each call is answered exactly once.

#include "commands/frame.hpp"

#include <boost/asio/awaitable.hpp>
#include <span>
#include <string_view>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::commands {

// The synchronous commands (main thread, quick, never wait for the network).
#define QZ_SYNC_COMMANDS(X)                                                                        \
    X(choose_login_visibility)                                                                     \
    X(build_info)                                                                                  \
    X(p2p_cloud_cancel)                                                                            \
    X(set_tray_unread)                                                                             \
    X(open_notification_settings)

// The asynchronous commands, by area file.
#define QZ_ASYNC_COMMANDS(X)                                                                       \
    /* session.cpp */                                                                              \
    X(login)                                                                                       \
    X(qr_start)                                                                                    \
    X(qr_poll) X(restore_session) X(last_server_url) X(logout) X(reconnect_now)                    \
        X(send_typing) /* messages.cpp */                                                          \
        X(list_messages) X(send_message) X(edit_message) X(delete_message)                         \
            X(api_call) /* channels.cpp */                                                         \
        X(create_channel) X(update_channel) X(delete_channel) X(open_dm) X(list_webhooks)          \
            X(create_webhook) X(delete_webhook)                               /* overwrites.cpp */ \
        X(list_overwrites) X(set_overwrite) X(delete_overwrite) X(voice_join) /* admin.cpp */      \
        X(create_user) X(update_user) X(set_user_roles) X(create_bot) X(create_role)               \
            X(update_role) X(delete_role) X(client_config) /* files.cpp */                         \
        X(pick_files) X(begin_paste) X(append_paste) X(preview_picked) X(forget_files)             \
            X(upload_picked) X(download_attachment) X(preview_document) X(open_download)           \
                X(reveal_download)                                               /* p2p.cpp */     \
        X(send_files) X(p2p_receive) X(p2p_shared) X(p2p_unshare) X(p2p_restart) /* relay.cpp */   \
        X(p2p_upload) X(p2p_cloud_receive) X(cancel_transfer) /* notifications.cpp */              \
        X(notification_status) X(test_notification)           /* update.cpp */                     \
        X(check_update) X(install_update) X(save_org_export)

using SyncBody = Answer (*)(AppHandle& app, Call& call);
using AsyncBody = boost::asio::awaitable<Answer> (*)(AppHandle& app, Call call);

#define QZ_DECLARE_SYNC(name) Answer name(AppHandle& app, Call& call);
#define QZ_DECLARE_ASYNC(name) boost::asio::awaitable<Answer> name(AppHandle& app, Call call);
QZ_SYNC_COMMANDS(QZ_DECLARE_SYNC)
QZ_ASYNC_COMMANDS(QZ_DECLARE_ASYNC)
#undef QZ_DECLARE_SYNC
#undef QZ_DECLARE_ASYNC

struct Command {
    std::string_view name;
    SyncBody sync = nullptr; // one of the two is set
    AsyncBody async = nullptr;
};

// The whole table, grouped by name length.
std::span<const Command> command_table();

// The command of exactly this name (bytes compared whole), or nullptr.
const Command* find_command(std::string_view name);

// Handles the call when its name is in the table: a synchronous body runs now, an
// asynchronous one is spawned and detached. Answers false and leaves `call` untouched
// otherwise. A body's escaping exception answers "internal error in {name}" (logged).
bool dispatch(AppHandle& app, Call& call);

} // namespace qz::desktop::commands
