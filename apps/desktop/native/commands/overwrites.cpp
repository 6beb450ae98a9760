// Permission overwrite and voice commands.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/permissions.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> list_overwrites(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"));
}

boost::asio::awaitable<Answer> set_overwrite(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(
        app, call, key<Uuid>("channelId"), key<protocol::OverwriteKind>("kind"),
        key<Uuid>("targetId"), key<std::uint64_t>("allow"), key<std::uint64_t>("deny"));
}

boost::asio::awaitable<Answer> delete_overwrite(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"),
                                         key<protocol::OverwriteKind>("kind"),
                                         key<Uuid>("targetId"));
}

boost::asio::awaitable<Answer> voice_join(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"));
}

} // namespace qz::desktop::commands
