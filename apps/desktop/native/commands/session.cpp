// Session commands: sign-in, QR sign-in, restore, sign-out, gateway nudges.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> login(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<std::string>("serverUrl"), key<std::string>("login"),
                               key<std::string>("password"), key<bool>("autoLogin"),
                               channel("visibility"), opt<std::string>("otp"),
                               opt<std::string>("newPassword"));
}

boost::asio::awaitable<Answer> qr_start(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<std::string>("serverUrl"));
}

boost::asio::awaitable<Answer> qr_poll(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<std::string>("serverUrl"), key<std::string>("pollKey"),
                               channel("visibility"));
}

boost::asio::awaitable<Answer> restore_session(AppHandle&, Call call) {
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> last_server_url(AppHandle&, Call call) {
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> logout(AppHandle&, Call call) {
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> reconnect_now(AppHandle& app, Call call) {
    co_return co_await unbuilt_own(app, call, Answer::null());
}

boost::asio::awaitable<Answer> send_typing(AppHandle& app, Call call) {
    co_return co_await unbuilt_own(app, call, Answer::null(), key<Uuid>("channelId"));
}

} // namespace qz::desktop::commands
