// Channel, direct-conversation and webhook commands.
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "commands/rest.hpp"
#include "qz/protocol/api.hpp"
#include "qz/protocol/models/channel.hpp"

#include <string>
#include <vector>

namespace qz::desktop::commands {

namespace papi = protocol::api;
using rest::path;
using rest::with_body;

// Reads the arguments first, then hands them to rest::send with a lambda that builds the request.
// Capturing by reference works because this frame stays alive until the awaited send ends; the
// other commands here depend on the same.
boost::asio::awaitable<Answer> create_channel(AppHandle& app, Call call) {
    // Call is taken by value, so what the arguments are read from lives in this coroutine's frame
    // as well.
    Args a(call);
    const auto req = a.get<papi::CreateChannelRequest>("req");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<protocol::Channel>(with_body(api.req("POST", "/channels"), req));
    });
}

boost::asio::awaitable<Answer> update_channel(AppHandle& app, Call call) {
    Args a(call);
    // The id goes into the path and the changes into the body, so the two are separate arguments.
    const auto channel = a.get<Uuid>("channelId");
    const auto req = a.get<papi::UpdateChannelRequest>("req");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<protocol::Channel>(
            with_body(api.req("PATCH", path("/channels/", channel)), req));
    });
}

boost::asio::awaitable<Answer> delete_channel(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.delete_(path("/channels/", channel));
    });
}

// Posts the other user's id and answers with a Channel, the same type that creating an ordinary
// channel gives.
boost::asio::awaitable<Answer> open_dm(AppHandle& app, Call call) {
    Args a(call);
    const papi::OpenDmRequest req{a.get<Uuid>("userId")};
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<protocol::Channel>(with_body(api.req("POST", "/dms"), req));
    });
}

boost::asio::awaitable<Answer> list_webhooks(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<std::vector<protocol::Webhook>>(
            api.req("GET", path("/channels/", channel, "/webhooks")));
    });
}

boost::asio::awaitable<Answer> create_webhook(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    // Only the name comes from the caller; the request's second field is left empty.
    const papi::CreateWebhookRequest req{a.get<std::string>("name"), std::nullopt};
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<protocol::Webhook>(
            with_body(api.req("POST", path("/channels/", channel, "/webhooks")), req));
    });
}

// Addresses the webhook by its own id alone, whereas listing and creating go through the channel's
// path, so no channelId is needed.
boost::asio::awaitable<Answer> delete_webhook(AppHandle& app, Call call) {
    Args a(call);
    const auto webhook = a.get<Uuid>("webhookId");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.delete_(path("/webhooks/", webhook));
    });
}

} // namespace qz::desktop::commands
