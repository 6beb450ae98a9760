// Unread badge and notification commands.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"

namespace qz::desktop::commands {

Answer set_tray_unread(AppHandle&, Call& call) {
    return unbuilt_now(call, key<std::uint32_t>("count"));
}

boost::asio::awaitable<Answer> notification_status(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<bool>("request"));
}

boost::asio::awaitable<Answer> test_notification(AppHandle&, Call call) {
    co_return co_await unbuilt(call);
}

Answer open_notification_settings(AppHandle&, Call& call) {
    return unbuilt_now(call);
}

} // namespace qz::desktop::commands
