// The session commands: sign-in by password and by QR code, session establishment, restore,
// the last server, sign-out, reconnect and typing.

#include "commands/dispatch.hpp"
#include "commands/frame.hpp"
#include "commands/session.hpp"

#include "app/handle.hpp"
#include "app/logging.hpp"
#include "session/login_place.hpp"
#include "session/session.hpp"
#include "session/stored_login.hpp"
#include "session/texts.hpp"

#include "qz/client/api.hpp"
#include "qz/protocol/api_requests.hpp"
#include "qz/protocol/api_responses.hpp"
#include "qz/protocol/gateway.hpp"

#include <string_view>

namespace qz::desktop::commands {

namespace {

using client::ApiClient;
using client::ClientError;
using protocol::api::LoginResponse;
using protocol::api::QrLogin;
using protocol::api::QrPollResponse;
namespace texts = session::texts;

struct QrStartRequest {
    std::string client;
};
QZ_JSON_RECORD(QrStartRequest, "QrStartRequest", QZ_FIELD(client, "client", required));

struct QrPollRequest {
    std::string poll_key;
};
QZ_JSON_RECORD(QrPollRequest, "QrPollRequest", QZ_FIELD(poll_key, "poll_key", required));

// Sent as the client kind by both the password sign-in and the start of a QR sign-in.
constexpr std::string_view kClientKind = "desktop";

Answer failed(const ClientError& e) { return Answer::error(CmdError::from(e)); }
Answer failed(std::string_view text) { return Answer::error(CmdError::from(std::string(text))); }

// A client for a typed address that sends no authorisation (before sign-in).
Result<ApiClient, ClientError> open_client(const AppHandle& app, std::string_view address) {
    return ApiClient::create(app.executor, address, std::string());
}

// A sign-in request of the unsealed road: `body` as JSON to POST `path`, the answer's body read
// as T. A body that does not read fails as the transport would (code "network",
// "서버에 연결할 수 없습니다: …").
template <class T, class Body>
boost::asio::awaitable<Result<T, ClientError>> post_plain(const ApiClient& client,
                                                          std::string_view path, const Body& body) {
    auto request = client.req("POST", path);
    request.json(body);
    auto answer = co_await client.send_open(std::move(request));
    if (!answer)
        co_return unexpected(std::move(answer).error());
    // The view reads the body's bytes in place, so answer has to stay alive until the record is
    // read.
    auto record = protocol::json::from_bytes<T>(std::string_view(
        reinterpret_cast<const char*>(answer->body.data()), answer->body.size()));
    if (!record)
        co_return unexpected(ClientError(ClientError::Network{record.error().to_string()}));
    co_return std::move(*record);
}

} // namespace

boost::asio::awaitable<Answer> begin(AppHandle& app, Session session) {
    auto slot = co_await app.state.session.lock();
    // Worked out before the assignment below, which moves session away and replaces the old user.
    // It is false for an empty slot and for the same user signing in again, so previews are kept
    // in both cases.
    const bool other_user = *slot && (*slot)->user_id() != session.user_id();
    // Assigning drops the session that was there: its gateway and transfers stop now.
    *slot = std::move(session);
    if (other_user)
        app.state.files->clear_previews();
    co_return Answer::null();
}

boost::asio::awaitable<Answer> save_session(AppHandle& app, ApiClient client,
                                            LoginResponse answer, bool auto_login,
                                            Channel visibility) {
    // Comes before the login is saved and before the slot is touched, so a refusal here leaves
    // both as they were.
    auto me = app.login_choice.confirm(client, std::move(answer.me));
    if (!me)
        co_return failed(me.error());
    // Copied out now because client is moved into the session further down, while the answer still
    // needs the address.
    const std::string server_url = client.server_url();
    // Named locals around co_await: g++ 12 destroys some temporaries of an await twice.
    auto save = [place = session::login_place(app), server_url, token = std::move(answer.token),
                 auto_login]() mutable {
        // The lambda is mutable so that the token can be moved out here. It is good for one run: a
        // second would save a moved-from token.
        return session::save_login(place, server_url, std::move(token), auto_login);
    };
    auto saved = co_await session::on_blocking(app, std::move(save));
    if (!saved) {
        logger("qz_desktop_lib::commands")
            ->warn("could not update automatic login error=\"{}\"", saved.error().message);
        // The outcome of this sign-out is dropped, since the page is told about the failed save
        // either way. The session already in the slot, if there is one, keeps running.
        auto signed_out = co_await client.logout();
        (void)signed_out;
        // With automatic login on, the new login could not be stored; with it off, the older one
        // could not be erased.
        co_return failed(auto_login ? texts::kAutoLoginNotSaved : texts::kOldAutoLoginNotErased);
    }
    SessionInfo info{server_url, std::move(*me)};
    // The user id is read from info because me was moved into it on the line before.
    auto session = Session::start(app, std::move(client), info.me.user.id);
    co_await begin(app, std::move(session));
    { auto done = std::move(visibility); }
    // The block above ends the channel by moving it into a local of its own, after the session is
    // in the slot and before this answer, instead of leaving it to the end of the coroutine.
    co_return ok(info);
}

boost::asio::awaitable<Answer> login(AppHandle& app, Call call) {
    Args a(call);
    auto server_url = a.get<std::string>("serverUrl");
    auto name = a.get<std::string>("login");
    auto password = a.get<std::string>("password");
    auto auto_login = a.get<bool>("autoLogin");
    auto visibility = a.channel("visibility");
    auto otp = a.opt<std::string>("otp");
    auto new_password = a.opt<std::string>("newPassword");
    if (!a)
        co_return a.failure();

    auto client = open_client(app, server_url);
    if (!client)
        co_return failed(client.error());
    protocol::api::LoginRequest request;
    request.login = std::move(name);
    request.password.value = std::move(password);
    request.client = std::string(kClientKind);
    // The one-time code and the new password are set only when the page gave them, so a plain
    // sign-in leaves both fields unset.
    if (otp)
        request.otp = protocol::api::SecretText{std::move(*otp)};
    if (new_password)
        request.new_password = protocol::api::SecretText{std::move(*new_password)};
    auto answer = co_await post_plain<LoginResponse>(*client, "/auth/login", request);
    if (!answer)
        co_return failed(answer.error());
    // The client that sent the request carries no token, so the session gets one that does. It is
    // made in its own statement because answer is moved away in the next.
    auto signed_in = client->with_token(answer->token);
    co_return co_await save_session(app, std::move(signed_in), std::move(*answer), auto_login,
                                    std::move(visibility));
}

// Nothing about the attempt is kept here between calls: the server's record goes to the page,
// which must pass the server address and the poll key to qr_poll itself.
boost::asio::awaitable<Answer> qr_start(AppHandle& app, Call call) {
    Args a(call);
    auto server_url = a.get<std::string>("serverUrl");
    if (!a)
        co_return a.failure();
    auto client = open_client(app, server_url);
    if (!client)
        co_return failed(client.error());
    const QrStartRequest body{std::string(kClientKind)};
    auto answer = co_await post_plain<QrLogin>(*client, "/auth/qr/start", body);
    if (!answer)
        co_return failed(answer.error());
    co_return ok(*answer);
}

boost::asio::awaitable<Answer> qr_poll(AppHandle& app, Call call) {
    Args a(call);
    auto server_url = a.get<std::string>("serverUrl");
    auto poll_key = a.get<std::string>("pollKey");
    auto visibility = a.channel("visibility");
    if (!a)
        co_return a.failure();
    auto client = open_client(app, server_url);
    if (!client)
        co_return failed(client.error());
    const QrPollRequest body{std::move(poll_key)};
    auto answer = co_await post_plain<QrPollResponse>(*client, "/auth/qr/poll", body);
    if (!answer)
        co_return failed(answer.error());
    // The test above is for a request that failed; this one is for a good answer that holds no
    // login. It gives null, not an error, so the page can ask again.
    if (!*answer)
        co_return Answer::null();
    auto signed_in = client->with_token((*answer)->token);
    // A QR sign-in passes false for automatic login, so a failure to save is answered with the
    // text about the old login.
    co_return co_await save_session(app, std::move(signed_in), std::move(**answer), false,
                                    std::move(visibility));
}

// Answers null when there is nothing to restore: no stored login, a login for another server, or a
// token refused with 401. Other failures are answered as errors, and this body then leaves the
// stored login alone.
boost::asio::awaitable<Answer> restore_session(AppHandle& app, Call) {
    const auto place = session::login_place(app);
    auto load = [place] { return session::load_stored(place); };
    auto stored = co_await session::on_blocking(app, std::move(load));
    if (!stored)
        co_return failed(texts::kRestoreUnreadable);
    if (!*stored)
        co_return Answer::null();
    // Only the view is shortened, so "host//" compares as "host" while the stored text stays whole
    // for the client below.
    std::string_view address = (*stored)->server_url;
    while (!address.empty() && address.back() == '/')
        address.remove_suffix(1);
    // Only the build's own server gets the stored token.
    if (!app.settings.default_server || address != *app.settings.default_server)
        co_return Answer::null();
    auto client = ApiClient::create(app.executor, (*stored)->server_url, (*stored)->token);
    if (!client)
        co_return failed(client.error());
    // One request does two jobs: it shows whether the token is still accepted and brings the user
    // record for the answer.
    auto get = client->req("GET", "/users/@me");
    auto me = co_await client->send<protocol::Me>(std::move(get));
    if (!me) {
        const auto* api = me.error().as<ClientError::Api>();
        // Only a 401 erases the stored login. A network failure or another status keeps it, so a
        // later start can try again.
        if (api && api->status == 401) {
            auto clear = [place] { return session::clear_stored(place); };
            auto cleared = co_await session::on_blocking(app, std::move(clear));
            (void)cleared;
            co_return Answer::null();
        }
        co_return failed(me.error());
    }
    SessionInfo info{client->server_url(), std::move(*me)};
    auto session = Session::start(app, std::move(*client), info.me.user.id);
    co_await begin(app, std::move(session));
    co_return ok(info);
}

boost::asio::awaitable<Answer> last_server_url(AppHandle& app, Call) {
    auto read = [place = session::login_place(app)] { return session::last_server(place); };
    auto text = co_await session::on_blocking(app, std::move(read));
    co_return ok(text);
}

// The stored login is erased first and the running session ended after it. A failed erase is
// remembered and reported last, so it does not stop the sign-out.
boost::asio::awaitable<Answer> logout(AppHandle& app, Call) {
    auto clear = [place = session::login_place(app)] { return session::clear_stored(place); };
    auto cleared = co_await session::on_blocking(app, std::move(clear));
    {
        auto slot = co_await app.state.session.lock();
        // The slot is emptied before the request goes out, so the session is gone from it whatever
        // the server answers. Being declared after slot, ended is destroyed first, and the lock
        // opens only then.
        std::optional<Session> ended = std::exchange(*slot, std::nullopt);
        // Under the lock: commands that need the session wait for the sign-out request.
        if (ended) {
            auto signed_out = co_await ended->api().logout();
            (void)signed_out;
        }
    }
    // Reached even when nobody was signed in or the sign-out request failed.
    app.state.files->clear();
    app.state.cloud->clear();
    if (!cleared)
        co_return failed(texts::kLogoutNotErased);
    co_return Answer::null();
}

boost::asio::awaitable<Answer> reconnect_now(AppHandle& app, Call) {
    // Without a session there is nothing to reconnect, and the answer is null all the same.
    auto slot = co_await app.state.session.lock();
    if (*slot)
        (*slot)->gateway().reconnect_now();
    co_return Answer::null();
}

boost::asio::awaitable<Answer> send_typing(AppHandle& app, Call call) {
    Args a(call);
    auto channel = a.get<Uuid>("channelId");
    if (!a)
        co_return a.failure();
    // Argument errors are answered before the lock is waited for. Without a session the notice is
    // dropped silently.
    auto slot = co_await app.state.session.lock();
    if (*slot)
        (*slot)->gateway().send(
            protocol::gateway::ClientFrame{protocol::gateway::ClientFrame::Typing{channel}});
    co_return Answer::null();
}

} // namespace qz::desktop::commands
