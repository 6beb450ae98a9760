// Sending files and the peer-to-peer offer commands.
#include "commands/dispatch.hpp"
#include "commands/records.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/models/attachment.hpp"

#include <vector>

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> send_files(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(
        app, call, key<Uuid>("channelId"), key<std::vector<Uuid>>("tokens"),
        opt<std::vector<Uuid>>("imageTokens"), key<SendMode>("mode"), key<std::string>("content"),
        opt<Uuid>("replyTo"), opt<Uuid>("threadId"), opt<bool>("alsoInChannel"));
}

boost::asio::awaitable<Answer> p2p_receive(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("ownerId"),
                                         key<protocol::P2pFile>("file"));
}

boost::asio::awaitable<Answer> p2p_shared(AppHandle& app, Call call) {
    // Signed out, this device shares nothing.
    co_return co_await unbuilt_own(app, call, Answer::ok_json("[]"));
}

boost::asio::awaitable<Answer> p2p_unshare(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("offerId"));
}

boost::asio::awaitable<Answer> p2p_restart(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<RestartTarget>("target"));
}

} // namespace qz::desktop::commands
