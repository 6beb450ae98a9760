#pragma once
// The common frame of every command: the call as the bridge delivers it, its argument readers,
// the answer, the error record and the session lookup.
//
// A body reads its keyed arguments in its table order with one Args; the first failure
// decides the answer and later reads do nothing:
//
//     Args a(call);
//     auto channel = a.get<Uuid>("channelId");
//     auto before = a.opt<Uuid>("before");
//     if (!a)
//         co_return a.failure();

#include "platform/bridge.hpp"
#include "qz/client/error.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/json/value.hpp"
#include "qz/protocol/models/identity.hpp"
#include "qz/protocol/uuid.hpp"

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qz::client {
class ApiClient;
}

namespace qz::desktop {
struct AppState;
struct AppHandle;
} // namespace qz::desktop

namespace qz::desktop::commands {

using protocol::Uuid;
using Bytes = std::vector<std::uint8_t>;

// ---- Errors ----

struct CmdError {
    std::string code;
    std::string message;

    // A server error keeps its code and message (the status is dropped); anything else is
    // "network" with the error's display text.
    static CmdError from(const client::ClientError& e);
    // A failure the command found itself: "file" with the text.
    static CmdError from(std::string text);
    bool operator==(const CmdError&) const = default;
};
QZ_JSON_RECORD(CmdError, "CmdError", QZ_FIELD(code, "code", required),
               QZ_FIELD(message, "message", required));

// {"code":"unauthorized","message":"로그인이 필요합니다"}
CmdError unauthorized();

// The signed-in user, after a sign-in or a restore.
struct SessionInfo {
    std::string server_url;
    protocol::Me me;
    bool operator==(const SessionInfo&) const = default;
};
QZ_JSON_RECORD(SessionInfo, "SessionInfo", QZ_FIELD(server_url, "server_url", required),
               QZ_FIELD(me, "me", required));

// ---- The answer ----

// Exactly one per call.
struct Answer {
    enum class Kind : std::uint8_t { ok, err, bytes };
    Kind kind = Kind::ok;
    std::string json = "null"; // ok / err: the JSON value
    Bytes bytes;               // raw answers

    static Answer null() { return {}; }
    static Answer ok_json(std::string json) { return {Kind::ok, std::move(json), {}}; }
    static Answer error(const CmdError& e);
    // A failure answered as a plain JSON string.
    static Answer text(std::string_view message);
    static Answer raw(Bytes b) { return {Kind::bytes, {}, std::move(b)}; }
    bool operator==(const Answer&) const = default;
};

template <class T> Answer ok(const T& value) {
    return Answer::ok_json(protocol::json::to_json(value));
}

// Delivers a call's answer to the page; the first answer wins, later ones are dropped.
// Copies share the same call.
class Resolver {
public:
    Resolver() = default;
    Resolver(std::uint64_t id, std::shared_ptr<platform::PageLink> link);
    void answer(Answer a) const;
    bool answered() const;
    std::uint64_t id() const;

private:
    struct State {
        std::uint64_t id = 0;
        std::shared_ptr<platform::PageLink> link;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> state_;
};

// ---- The call ----

// A raw request body ("append_paste") with its headers.
struct RawBody {
    Bytes bytes;
    std::vector<std::pair<std::string, std::string>> headers;
    // The header's value (name compared without letter case), or nullptr.
    const std::string* header(std::string_view name) const;
};

// A channel to the page passed as an argument ({"__channel":K}): what a command sends on it
// reaches the page as {"channel":K,"message":…} while the command runs.
class Channel {
public:
    Channel() = default;
    Channel(std::string id_json, std::shared_ptr<platform::PageLink> link)
        : id_(std::move(id_json)), link_(std::move(link)) {}
    // `message` is compact JSON text.
    void send(std::string_view message) const;
    const std::string& id() const { return id_; } // K as JSON text

private:
    std::string id_;
    std::shared_ptr<platform::PageLink> link_;
};

struct Call {
    std::string name;
    // The argument object (document form), or a raw body.
    std::variant<protocol::json::Document, RawBody> payload;
    Resolver resolver;
    std::shared_ptr<platform::PageLink> link; // for channel arguments
};

// ---- Argument readers ----

class Args {
public:
    explicit Args(const Call& call) : call_(call) {}

    explicit operator bool() const { return !error_; }
    // The first argument error as the call's answer (a JSON string).
    Answer failure() const { return Answer::text(error_ ? *error_ : std::string()); }
    const std::optional<std::string>& error() const { return error_; }

    // A required argument read as T (UUID, text, bool, unsigned integers, lists, records,
    // enumerations); T{} after a failure. null is read as T, so it fails with the type error.
    template <class T> T get(std::string_view key) {
        T out{};
        if (error_)
            return out;
        const auto* v = find(key);
        if (error_)
            return out;
        if (!v)
            fail(key, missing(key));
        else
            read_into(key, *v, out);
        return out;
    }
    // An optional argument: missing and null are both none.
    template <class T> std::optional<T> opt(std::string_view key) {
        if (error_)
            return std::nullopt;
        const auto* v = find(key);
        if (error_ || !v || v->is_null())
            return std::nullopt;
        T out{};
        if (!read_into(key, *v, out))
            return std::nullopt;
        return out;
    }
    // A required channel argument ({"__channel":K}, K a string or an unsigned integer).
    Channel channel(std::string_view key);
    // The raw body of a raw-body command; fails when the call carried JSON arguments.
    const RawBody* raw(std::string_view key);

private:
    // The value under key, or nullptr when missing (also when the arguments are no object).
    // A raw payload fails the read.
    const protocol::json::Value* find(std::string_view key);
    std::string missing(std::string_view key) const;
    void fail(std::string_view key, std::string reason);
    template <class T>
    bool read_into(std::string_view key, const protocol::json::Value& v, T& out) {
        if (auto s = protocol::json::read(v, protocol::json::Origin::parsed, out); !s) {
            fail(key, reason(key, v, s.error().to_string()));
            return false;
        }
        return true;
    }
    // The reader's text; for a secret key ("password", "newPassword", "otp") a text that
    // names the value's type alone, never its content.
    static std::string reason(std::string_view key, const protocol::json::Value& v,
                              std::string text);

    const Call& call_;
    std::optional<std::string> error_;
};

// ---- Shared steps of the bodies ----

// A copy of the signed-in session's API client (the lock is held for the copy only), or
// "unauthorized".
boost::asio::awaitable<qz::Result<client::ApiClient, CmdError>> api(AppState& state);

// The native file dialog's entries, asked on the main thread (attached to "main" when that
// window exists) and awaited here; empty when the user closes it.
boost::asio::awaitable<std::vector<std::string>> ask_for_files(AppHandle& app, std::string title,
                                                               bool multiple);

// Whether someone is signed in right now (the lock is held for the look only).
boost::asio::awaitable<bool> signed_in(AppState& state);

// The local path of a finished download, or "file_missing".
qz::Result<std::filesystem::path, CmdError> downloaded(const AppState& state, const Uuid& transfer);

} // namespace qz::desktop::commands
