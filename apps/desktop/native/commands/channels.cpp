// Channel, direct-conversation and webhook commands.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/api_channel_requests.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> create_channel(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call,
                                         key<protocol::api::CreateChannelRequest>("req"));
}

boost::asio::awaitable<Answer> update_channel(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"),
                                         key<protocol::api::UpdateChannelRequest>("req"));
}

boost::asio::awaitable<Answer> delete_channel(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"));
}

boost::asio::awaitable<Answer> open_dm(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("userId"));
}

boost::asio::awaitable<Answer> list_webhooks(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"));
}

boost::asio::awaitable<Answer> create_webhook(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"),
                                         key<std::string>("name"));
}

boost::asio::awaitable<Answer> delete_webhook(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("webhookId"));
}

} // namespace qz::desktop::commands
