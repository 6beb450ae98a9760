#pragma once
// The road of the thin REST commands (messages, channels, overwrites, administration): one
// request of the signed-in session's client, its result written as the answer, a client
// error converted to the error record. Nothing is logged on this road: answers may carry
// secrets (bot and voice tokens) that only the page may see.

#include "app/handle.hpp"
#include "commands/frame.hpp"
#include "qz/client/api.hpp"
#include "qz/protocol/json/value.hpp"
#include "qz/protocol/uuid.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace qz::desktop::commands::rest {

// A path under the API root from literal pieces and ids: path("/channels/", id, "/webhooks").
template <class... Parts> std::string path(const Parts&... parts) {
    std::string out;
    const auto add = [&out](const auto& part) {
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, protocol::Uuid>)
            out += protocol::to_string(part);
        else
            out += part;
    };
    (add(parts), ...);
    return out;
}

// The request with a record as its JSON body.
template <class T>
client::RequestBuilder with_body(client::RequestBuilder request, const T& record) {
    request.json(record);
    return request;
}

// A result as the answer: the record's JSON (null for none), or the converted client error.
template <class T> Answer answer(const qz::Result<T, client::ClientError>& r) {
    if (!r)
        return Answer::error(CmdError::from(r.error()));
    if constexpr (std::is_same_v<T, protocol::json::Value>) {
        std::string out;
        protocol::json::write_value(out, *r);
        return Answer::ok_json(std::move(out));
    } else {
        return ok(*r);
    }
}
inline Answer answer(const qz::Result<void, client::ClientError>& r) {
    return r ? Answer::null() : Answer::error(CmdError::from(r.error()));
}

// The rest of a body once its arguments were read: their error, else "unauthorized" without a
// session, else the answer of the request that `request` starts on a copy of the session's
// client. `request` is called once, before the lock's copy goes, and may refer to the body's
// locals: they outlive the wait.
template <class Request>
boost::asio::awaitable<Answer> send(AppHandle& app, const Args& args, Request request) {
    if (!args)
        co_return args.failure();
    auto api = co_await commands::api(app.state);
    if (!api)
        co_return Answer::error(api.error());
    co_return answer(co_await request(std::as_const(*api)));
}

} // namespace qz::desktop::commands::rest
