// User, role, bot and configuration commands.
#include "app/app_state.hpp"
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "commands/rest.hpp"
#include "qz/protocol/api.hpp"
#include "qz/protocol/models/identity.hpp"

#include <optional>
#include <vector>

namespace qz::desktop::commands {

namespace papi = protocol::api;
using rest::answer;
using rest::path;
using rest::with_body;

boost::asio::awaitable<Answer> create_user(AppHandle& app, Call call) {
    Args a(call);
    const auto req = a.get<papi::CreateUserRequest>("req");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<protocol::Member>(with_body(api.req("POST", "/users"), req));
    });
}

boost::asio::awaitable<Answer> update_user(AppHandle& app, Call call) {
    Args a(call);
    const auto user = a.get<Uuid>("userId");
    const auto req = a.get<papi::UpdateUserRequest>("req");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<protocol::Member>(with_body(api.req("PATCH", path("/users/", user)), req));
    });
}

boost::asio::awaitable<Answer> set_user_roles(AppHandle& app, Call call) {
    Args a(call);
    const auto user = a.get<Uuid>("userId");
    const papi::SetUserRolesRequest roles{a.get<std::vector<Uuid>>("roleIds")};
    co_return co_await rest::send(
        app, a, [&](const client::ApiClient& api) { return api.set_user_roles(user, roles); });
}

boost::asio::awaitable<Answer> create_bot(AppHandle& app, Call call) {
    Args a(call);
    const auto req = a.get<papi::CreateBotRequest>("req");
    // The bot's token goes to the page in the answer and nowhere else.
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<papi::CreateBotResponse>(with_body(api.req("POST", "/bots"), req));
    });
}

boost::asio::awaitable<Answer> create_role(AppHandle& app, Call call) {
    Args a(call);
    const auto req = a.get<papi::CreateRoleRequest>("req");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.send<protocol::Role>(with_body(api.req("POST", "/roles"), req));
    });
}

boost::asio::awaitable<Answer> update_role(AppHandle& app, Call call) {
    Args a(call);
    const auto role = a.get<Uuid>("roleId");
    const auto req = a.get<papi::UpdateRoleRequest>("req");
    co_return co_await rest::send(
        app, a, [&](const client::ApiClient& api) { return api.update_role(role, req); });
}

boost::asio::awaitable<Answer> delete_role(AppHandle& app, Call call) {
    Args a(call);
    const auto role = a.get<Uuid>("roleId");
    co_return co_await rest::send(
        app, a, [&](const client::ApiClient& api) { return api.delete_(path("/roles/", role)); });
}

namespace {

// The session's copy of the configuration, taken under the session's own lock. A session that
// keeps no copy yet answers none, so every call fetches.
template <class S> std::optional<papi::ClientConfig> config_copy(const S& session) {
    if constexpr (requires { session.client_config(); })
        return session.client_config();
    else
        return std::nullopt;
}

} // namespace

boost::asio::awaitable<Answer> client_config(AppHandle& app, Call call) {
    (void)call;
    std::optional<papi::ClientConfig> copy;
    std::optional<client::ApiClient> api;
    {
        // The session slot first, then the session's lock on its copy: always in this order.
        auto slot = co_await app.state.session.lock();
        if (!*slot)
            co_return Answer::error(unauthorized());
        copy = config_copy(**slot);
        api.emplace((*slot)->api());
    }
    if (copy)
        co_return ok(*copy);
    // Answered only: storing it and applying it to the engine is the session task's business.
    co_return answer(co_await api->client_config());
}

} // namespace qz::desktop::commands
