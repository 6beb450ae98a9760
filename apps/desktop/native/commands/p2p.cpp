// Sending files and the peer-to-peer offer commands.
#include "commands/dispatch.hpp"
#include "commands/records.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/models/attachment.hpp"

#include <vector>

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> send_files(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<std::vector<Uuid>>("tokens");
    a.opt<std::vector<Uuid>>("imageTokens");
    a.get<SendMode>("mode");
    a.get<std::string>("content");
    a.opt<Uuid>("replyTo");
    a.opt<Uuid>("threadId");
    a.opt<bool>("alsoInChannel");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> p2p_receive(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("ownerId");
    a.get<protocol::P2pFile>("file");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> p2p_shared(AppHandle& app, Call call) {
    // Signed out, this device shares nothing.
    const bool in = co_await signed_in(app.state);
    if (!in)
        co_return Answer::ok_json("[]");
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> p2p_unshare(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("offerId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> p2p_restart(AppHandle& app, Call call) {
    Args a(call);
    a.get<RestartTarget>("target");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

} // namespace qz::desktop::commands
