// User, role, bot and configuration commands.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/api_requests.hpp"

#include <vector>

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> create_user(AppHandle& app, Call call) {
    Args a(call);
    a.get<protocol::api::CreateUserRequest>("req");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> update_user(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("userId");
    a.get<protocol::api::UpdateUserRequest>("req");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> set_user_roles(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("userId");
    a.get<std::vector<Uuid>>("roleIds");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> create_bot(AppHandle& app, Call call) {
    Args a(call);
    a.get<protocol::api::CreateBotRequest>("req");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> create_role(AppHandle& app, Call call) {
    Args a(call);
    a.get<protocol::api::CreateRoleRequest>("req");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> update_role(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("roleId");
    a.get<protocol::api::UpdateRoleRequest>("req");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> delete_role(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("roleId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> client_config(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call);
}

} // namespace qz::desktop::commands
