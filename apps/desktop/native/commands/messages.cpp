// Message commands and the REST pass-through.
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "commands/pass_through.hpp"
#include "commands/rest.hpp"
#include "qz/protocol/api.hpp"
#include "qz/protocol/json/value.hpp"

#include <string>

namespace qz::desktop::commands {

namespace json = protocol::json;
namespace papi = protocol::api;
using rest::answer;

namespace {
// Every page of "list_messages" asks for this many.
constexpr std::uint32_t kPageSize = 50;
} // namespace

// before, after and around are read independently: missing or null leaves a cursor unset, while a
// value of the wrong type fails the call. A page size sent by the page is not read.
boost::asio::awaitable<Answer> list_messages(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    papi::ListMessagesQuery query;
    query.before = a.opt<Uuid>("before");
    query.after = a.opt<Uuid>("after");
    query.around = a.opt<Uuid>("around");
    query.limit = kPageSize;
    // The lambda holds references to locals of this coroutine, so the send is awaited here;
    // handing the awaitable on unawaited would let the frame end before the request is built.
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.list_messages_query(channel, query);
    });
}

boost::asio::awaitable<Answer> send_message(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    papi::CreateMessageRequest message;
    message.content = a.get<std::string>("content");
    message.reply_to = a.opt<Uuid>("replyTo");
    message.thread_id = a.opt<Uuid>("threadId");
    // Missing and null both count as false, so a plain channel message may leave the key out.
    message.also_in_channel = a.opt<bool>("alsoInChannel").value_or(false);
    co_return co_await rest::send(
        app, a, [&](const client::ApiClient& api) { return api.send_message(channel, message); });
}

// Reads run in table order and the first failure sticks: with channelId and messageId both
// malformed, the answer speaks of channelId.
boost::asio::awaitable<Answer> edit_message(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    const auto message = a.get<Uuid>("messageId");
    papi::UpdateMessageRequest edit;
    edit.content = a.get<std::string>("content");
    co_return co_await rest::send(app, a, [&](const client::ApiClient& api) {
        return api.edit_message(channel, message, edit);
    });
}

boost::asio::awaitable<Answer> delete_message(AppHandle& app, Call call) {
    Args a(call);
    const auto channel = a.get<Uuid>("channelId");
    const auto message = a.get<Uuid>("messageId");
    co_return co_await rest::send(
        app, a, [&](const client::ApiClient& api) { return api.delete_message(channel, message); });
}

// Forwards a method, path, query and body chosen by the page. The arguments are checked before the
// session is looked up, and the finished URL is checked again before it is sent.
boost::asio::awaitable<Answer> api_call(AppHandle& app, Call call) {
    Args a(call);
    const auto method = a.get<std::string>("method");
    const auto path = a.get<std::string>("path");
    const auto query = a.opt<json::Value>("query");
    const auto body = a.opt<json::Value>("body");
    // Failed reads leave empty strings behind, so without this stop the refusal below would
    // complain about an empty method instead of the real argument error.
    if (!a)
        co_return a.failure();
    if (auto refused = pass_through::refusal(method, path, query))
        co_return Answer::error(*refused);
    auto api = co_await commands::api(app.state);
    if (!api)
        co_return Answer::error(api.error());
    auto request = api->json_request(method, path, query, body);
    // Judged on the URL as built, so whatever joining the path and query did to it is covered too.
    if (!pass_through::under_root(request.request().url, api->server_url()))
        co_return Answer::error(pass_through::invalid_path(path));
    auto plain = co_await api->exchange(std::move(request));
    if (!plain)
        co_return Answer::error(CmdError::from(plain.error()));
    // The bytes are viewed as text without a copy, so plain has to outlive the conversion.
    co_return answer(client::json_answer(
        std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size())));
}

} // namespace qz::desktop::commands
