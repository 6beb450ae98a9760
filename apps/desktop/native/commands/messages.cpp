// Message commands and the REST pass-through.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/json/value.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> list_messages(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"), opt<Uuid>("before"),
                                         opt<Uuid>("after"), opt<Uuid>("around"));
}

boost::asio::awaitable<Answer> send_message(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"),
                                         key<std::string>("content"), opt<Uuid>("replyTo"),
                                         opt<Uuid>("threadId"), opt<bool>("alsoInChannel"));
}

boost::asio::awaitable<Answer> edit_message(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"), key<Uuid>("messageId"),
                                         key<std::string>("content"));
}

boost::asio::awaitable<Answer> delete_message(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"), key<Uuid>("messageId"));
}

boost::asio::awaitable<Answer> api_call(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(
        app, call, key<std::string>("method"), key<std::string>("path"),
        opt<protocol::json::Value>("query"), opt<protocol::json::Value>("body"));
}

} // namespace qz::desktop::commands
