// Relay transfers through the server and transfer control.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/models/attachment.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> p2p_upload(AppHandle&, Call call) {
    Args a(call);
    a.get<Uuid>("offerId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> p2p_cloud_receive(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("ownerId");
    a.get<protocol::P2pFile>("file");
    if (!a)
        co_return a.failure();
    const bool in = co_await signed_in(app.state);
    if (!in)
        co_return Answer::error(CmdError::from(std::string("로그인이 필요합니다")));
    co_return co_await unbuilt(call);
}

Answer p2p_cloud_cancel(AppHandle&, Call& call) {
    Args a(call);
    a.get<Uuid>("offerId");
    if (!a)
        return a.failure();
    return not_available(call.name);
}

boost::asio::awaitable<Answer> cancel_transfer(AppHandle&, Call call) {
    Args a(call);
    a.get<Uuid>("transferId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

} // namespace qz::desktop::commands
