/*
 * Handles the two ends of a command: reading arguments out of a call and sending its answer back
 * over the page link. The argument readers keep the first failure and return empty values after
 * it, so a command can read several arguments and then test once. Answers are JSON text or raw
 * bytes, and Resolver sends the first one it is given. The last functions fetch an API client, the
 * sign-in state or a finished download from AppState.
 */
#include "commands/frame.hpp"

#include "app/app_state.hpp"
#include "commands/wire.hpp"
#include "qz/client/api.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace qz::desktop::commands {

namespace json = protocol::json;

// An API error keeps its own code and message; any other client error becomes "network".
CmdError CmdError::from(const client::ClientError& e) {
    if (const auto* api = e.as<client::ClientError::Api>())
        return CmdError{api->code, api->message};
    return CmdError{"network", e.display()};
}

CmdError CmdError::from(std::string text) {
    return CmdError{"file", std::move(text)};
}

CmdError unauthorized() {
    return CmdError{"unauthorized", "로그인이 필요합니다"};
}

Answer Answer::error(const CmdError& e) {
    return {Kind::err, json::to_json(e), {}};
}

Answer Answer::text(std::string_view message) {
    std::string out;
    json::write_string(out, message);
    return {Kind::err, std::move(out), {}};
}

// ---- Resolver ----

Resolver::Resolver(std::uint64_t id, std::shared_ptr<platform::PageLink> link)
    : state_(std::make_shared<State>()) {
    state_->id = id;
    state_->link = std::move(link);
}

void Resolver::answer(Answer a) const {
    // Copies of a Resolver share the state, so the atomic exchange lets one caller through even
    // when two threads answer at once, and later answers are dropped. done is set before the link
    // is tested, so a call without a link still counts as answered.
    if (!state_ || state_->done.exchange(true))
        return;
    if (!state_->link)
        return;
    if (a.kind == Answer::Kind::bytes)
        state_->link->send_raw(state_->id, std::move(a.bytes));
    else
        state_->link->send(wire::encode_answer(state_->id, a));
}

bool Resolver::answered() const {
    return state_ && state_->done.load();
}
std::uint64_t Resolver::id() const {
    return state_ ? state_->id : 0;
}

// ---- The call ----

const std::string* RawBody::header(std::string_view name) const {
    const auto same = [name](const std::string& k) {
        // The four-iterator form also compares lengths, so "x-tok" does not match "x-token". The
        // casts matter because tolower is undefined for negative char values.
        return std::equal(k.begin(), k.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    };
    for (const auto& [k, v] : headers)
        if (same(k))
            return &v;
    return nullptr;
}

void Channel::send(std::string_view message) const {
    if (link_)
        link_->send(wire::encode_channel(id_, message));
}

// ---- Argument readers ----

const json::Value* Args::find(std::string_view key) {
    // A null result has two meanings: a key absent from the document leaves error_ unset, while a
    // raw payload sets it. Callers tell them apart by testing error_ afterwards.
    if (const auto* doc = std::get_if<json::Document>(&call_.payload))
        return doc->find(key);
    fail(key, "command " + call_.name + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
}

std::string Args::missing(std::string_view key) const {
    return json::detail::missing_arg(call_.name, key);
}

void Args::fail(std::string_view key, std::string reason) {
    if (!error_)
        error_ = json::detail::arg_error(call_.name, key, reason);
}

std::string Args::reason(std::string_view key, const json::Value& v, std::string text) {
    // The reason text may quote the value, so for these keys it is replaced by a message naming
    // just the kind: a password sent as the number 1234 yields "integer". The match is exact, so a
    // new secret argument needs its own entry.
    constexpr std::array<std::string_view, 3> kSecret = {"password", "newPassword", "otp"};
    if (std::find(kSecret.begin(), kSecret.end(), key) == kSecret.end())
        return text;
    std::string_view kind = "map";
    switch (v.kind()) {
    case json::Value::Kind::null:
        kind = "null";
        break;
    case json::Value::Kind::boolean:
        kind = "boolean";
        break;
    case json::Value::Kind::u64:
    case json::Value::Kind::i64:
        kind = "integer";
        break;
    case json::Value::Kind::f64:
        kind = "floating point";
        break;
    case json::Value::Kind::string:
        kind = "string";
        break;
    case json::Value::Kind::array:
        kind = "sequence";
        break;
    case json::Value::Kind::object:
        break;
    }
    return json::msg::invalid_type(kind, json::expect::kString);
}

Channel Args::channel(std::string_view key) {
    if (error_)
        return {};
    const auto* v = find(key);
    if (error_)
        return {};
    if (!v) {
        fail(key, missing(key));
        return {};
    }
    const json::Value* k = v->is_object() ? v->find("__channel") : nullptr;
    if (!k || !(k->is_string() || k->kind() == json::Value::Kind::u64)) {
        fail(key, json::msg::invalid_type(json::describe(*v), "a channel reference"));
        return {};
    }
    std::string id;
    json::write_value(id, *k);
    return Channel(std::move(id), call_.link);
}

const RawBody* Args::raw(std::string_view key) {
    if (error_)
        return nullptr;
    if (const auto* body = std::get_if<RawBody>(&call_.payload))
        return body;
    fail(key,
         "command " + call_.name + " expected a raw body but the IPC call used a JSON payload");
    return nullptr;
}

// ---- Shared steps ----

boost::asio::awaitable<qz::Result<client::ApiClient, CmdError>> api(AppState& state) {
    auto slot = co_await state.session.lock();
    if (!*slot)
        co_return qz::unexpected(unauthorized());
    // Copied so that the lock ends with this coroutine and the caller's requests run without
    // holding the session.
    client::ApiClient copy = (*slot)->api();
    co_return copy;
}

boost::asio::awaitable<bool> signed_in(AppState& state) {
    // The guard is a named local: g++ 12 mishandles temporaries that live across co_await.
    auto slot = co_await state.session.lock();
    // Holds for the moment of the check; the session can change once the guard is gone.
    co_return slot->has_value();
}

qz::Result<std::filesystem::path, CmdError> downloaded(const AppState& state,
                                                       const Uuid& transfer) {
    if (auto p = state.files->downloaded_path(transfer))
        return *p;
    return qz::unexpected(
        CmdError{"file_missing", "파일을 찾을 수 없습니다 (이동되었거나 삭제됨)"});
}

} // namespace qz::desktop::commands
