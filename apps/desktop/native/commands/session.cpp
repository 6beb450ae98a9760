// Session commands: sign-in, QR sign-in, restore, sign-out, gateway nudges.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> login(AppHandle&, Call call) {
    Args a(call);
    a.get<std::string>("serverUrl");
    a.get<std::string>("login");
    a.get<std::string>("password");
    a.get<bool>("autoLogin");
    a.channel("visibility");
    a.opt<std::string>("otp");
    a.opt<std::string>("newPassword");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> qr_start(AppHandle&, Call call) {
    Args a(call);
    a.get<std::string>("serverUrl");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> qr_poll(AppHandle&, Call call) {
    Args a(call);
    a.get<std::string>("serverUrl");
    a.get<std::string>("pollKey");
    a.channel("visibility");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> restore_session(AppHandle&, Call call) { co_return co_await unbuilt(call); }

boost::asio::awaitable<Answer> last_server_url(AppHandle&, Call call) { co_return co_await unbuilt(call); }

boost::asio::awaitable<Answer> logout(AppHandle&, Call call) { co_return co_await unbuilt(call); }

boost::asio::awaitable<Answer> reconnect_now(AppHandle& app, Call call) {
    // Without a session there is nothing to wake.
    const bool in = co_await signed_in(app.state);
    if (!in)
        co_return Answer::null();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> send_typing(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    if (!a)
        co_return a.failure();
    const bool in = co_await signed_in(app.state);
    if (!in)
        co_return Answer::null();
    co_return co_await unbuilt(call);
}

} // namespace qz::desktop::commands
