// Channel, direct-conversation and webhook commands.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/api_channel_requests.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> create_channel(AppHandle& app, Call call) {
    Args a(call);
    a.get<protocol::api::CreateChannelRequest>("req");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> update_channel(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<protocol::api::UpdateChannelRequest>("req");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> delete_channel(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> open_dm(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("userId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> list_webhooks(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> create_webhook(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<std::string>("name");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> delete_webhook(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("webhookId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

} // namespace qz::desktop::commands
