// Permission overwrite and voice commands.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/permissions.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> list_overwrites(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> set_overwrite(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<protocol::OverwriteKind>("kind");
    a.get<Uuid>("targetId");
    a.get<std::uint64_t>("allow");
    a.get<std::uint64_t>("deny");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> delete_overwrite(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<protocol::OverwriteKind>("kind");
    a.get<Uuid>("targetId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> voice_join(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

} // namespace qz::desktop::commands
