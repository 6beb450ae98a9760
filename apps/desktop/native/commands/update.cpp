// Update commands and the organisation contact export.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "org_export.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> check_update(AppHandle&, Call call) { co_return co_await unbuilt(call); }

boost::asio::awaitable<Answer> install_update(AppHandle&, Call call) { co_return co_await unbuilt(call); }

boost::asio::awaitable<Answer> save_org_export(AppHandle&, Call call) {
    Args a(call);
    a.get<ContactFile>("format");
    a.get<std::string>("content");
    a.opt<std::uint32_t>("part");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

} // namespace qz::desktop::commands
