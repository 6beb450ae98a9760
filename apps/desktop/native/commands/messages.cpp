// Message commands and the REST pass-through.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/json/value.hpp"

namespace qz::desktop::commands {

namespace json = protocol::json;

boost::asio::awaitable<Answer> list_messages(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.opt<Uuid>("before");
    a.opt<Uuid>("after");
    a.opt<Uuid>("around");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> send_message(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<std::string>("content");
    a.opt<Uuid>("replyTo");
    a.opt<Uuid>("threadId");
    a.opt<bool>("alsoInChannel");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> edit_message(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<Uuid>("messageId");
    a.get<std::string>("content");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> delete_message(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<Uuid>("messageId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> api_call(AppHandle& app, Call call) {
    Args a(call);
    a.get<std::string>("method");
    a.get<std::string>("path");
    a.opt<json::Value>("query");
    a.opt<json::Value>("body");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

} // namespace qz::desktop::commands
