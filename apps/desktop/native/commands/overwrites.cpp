// Permission overwrite and voice commands.
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "commands/rest.hpp"
#include "qz/protocol/api.hpp"
#include "qz/protocol/permissions.hpp"

#include <vector>

namespace qz::desktop::commands {

namespace papi = protocol::api;
using rest::path;

// The reply is read as a list of overwrite records before it is answered, so the page gets typed
// records rather than the server's raw text.
boost::asio::awaitable<Answer> list_overwrites(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<std::vector<protocol::PermissionOverwrite>>(
            api.req("GET", path("/channels/", channel, "/overwrites")));
    });
}

// Channel, kind and target together address one overwrite; the two masks are its new content and
// travel in the request body.
boost::asio::awaitable<Answer> set_overwrite(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    const auto kind = a.get<protocol::OverwriteKind>("kind");
    const auto target = a.get<Uuid>("targetId");
    papi::SetOverwriteRequest sets;
    // Both masks are required 64-bit values. Leaving one out fails the call instead of counting as
    // 0, so a caller that wants to deny nothing has to send 0.
    sets.allow = a.get<std::uint64_t>("allow");
    sets.deny = a.get<std::uint64_t>("deny");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.set_overwrite(channel, kind, target, sets);
    });
}

// Takes the same three-part address as setting an overwrite, without masks.
boost::asio::awaitable<Answer> delete_overwrite(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    const auto kind = a.get<protocol::OverwriteKind>("kind");
    const auto target = a.get<Uuid>("targetId");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.delete_overwrite(channel, kind, target);
    });
}

// Answers with whatever the server's join reply holds; no voice connection is opened in this body.
boost::asio::awaitable<Answer> voice_join(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    co_return co_await rest::send(
        app, a, [&](const client::ApiClient& api) { return api.voice_join(channel); });
}

} // namespace qz::desktop::commands
