// Unread badge and notification commands.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"

namespace qz::desktop::commands {

Answer set_tray_unread(AppHandle&, Call& call) {
    Args a(call);
    a.get<std::uint32_t>("count");
    if (!a)
        return a.failure();
    return not_available(call.name);
}

boost::asio::awaitable<Answer> notification_status(AppHandle&, Call call) {
    Args a(call);
    a.get<bool>("request");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> test_notification(AppHandle&, Call call) { co_return co_await unbuilt(call); }

Answer open_notification_settings(AppHandle&, Call& call) { return not_available(call.name); }

} // namespace qz::desktop::commands
