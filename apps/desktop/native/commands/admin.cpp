// User, role, bot and configuration commands.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/api_requests.hpp"

#include <vector>

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> create_user(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<protocol::api::CreateUserRequest>("req"));
}

boost::asio::awaitable<Answer> update_user(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("userId"),
                                         key<protocol::api::UpdateUserRequest>("req"));
}

boost::asio::awaitable<Answer> set_user_roles(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("userId"),
                                         key<std::vector<Uuid>>("roleIds"));
}

boost::asio::awaitable<Answer> create_bot(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<protocol::api::CreateBotRequest>("req"));
}

boost::asio::awaitable<Answer> create_role(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<protocol::api::CreateRoleRequest>("req"));
}

boost::asio::awaitable<Answer> update_role(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("roleId"),
                                         key<protocol::api::UpdateRoleRequest>("req"));
}

boost::asio::awaitable<Answer> delete_role(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("roleId"));
}

boost::asio::awaitable<Answer> client_config(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call);
}

} // namespace qz::desktop::commands
