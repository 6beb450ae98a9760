// Relay transfers through the server and transfer control.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/models/attachment.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> p2p_upload(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<Uuid>("offerId"));
}

boost::asio::awaitable<Answer> p2p_cloud_receive(AppHandle& app, Call call) {
    co_return co_await unbuilt_own(
        app, call, Answer::error(CmdError::from(std::string("로그인이 필요합니다"))),
        key<Uuid>("ownerId"), key<protocol::P2pFile>("file"));
}

Answer p2p_cloud_cancel(AppHandle&, Call& call) {
    return unbuilt_now(call, key<Uuid>("offerId"));
}

boost::asio::awaitable<Answer> cancel_transfer(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<Uuid>("transferId"));
}

} // namespace qz::desktop::commands
