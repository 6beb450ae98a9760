// Relay transfers through the server and transfer control.
#include "app/handle.hpp"
#include "cloud/cloud.hpp"
#include "commands/dispatch.hpp"
#include "qz/protocol/models/attachment.hpp"

namespace qz::desktop::commands {

namespace {

// Success carries no value, so it becomes null; a failure's text goes through CmdError::from.
Answer done_or_file_error(const Result<void, std::string>& done) {
    return done ? Answer::null() : Answer::error(CmdError::from(done.error()));
}

} // namespace

// The call is taken by value, so the coroutine's frame holds it across the wait.
boost::asio::awaitable<Answer> p2p_upload(AppHandle& app, Call call) {
    Args a(call);
    auto offer = a.get<Uuid>("offerId");
    if (!a)
        co_return a.failure();
    co_return done_or_file_error(co_await cloud::upload(app, offer, std::nullopt));
}

boost::asio::awaitable<Answer> p2p_cloud_receive(AppHandle& app, Call call) {
    Args a(call);
    auto owner = a.get<Uuid>("ownerId");
    auto file = a.get<protocol::P2pFile>("file");
    if (!a)
        co_return a.failure();
    // Signed out answers the "file" record too: the relay checks the session itself.
    co_return done_or_file_error(co_await cloud::request(app, owner, std::move(file)));
}

Answer p2p_cloud_cancel(AppHandle& app, Call& call) {
    Args a(call);
    auto offer = a.get<Uuid>("offerId");
    if (!a)
        return a.failure();
    return ok(cloud::cancel(app, offer));
}

boost::asio::awaitable<Answer> cancel_transfer(AppHandle& app, Call call) {
    Args a(call);
    auto id = a.get<Uuid>("transferId");
    if (!a)
        co_return a.failure();
    // Tried first because it needs no session: when it reports true, the session lock is never
    // taken.
    if (app.state.files->abort(id))
        co_return Answer::null();
    auto slot = co_await app.state.session.lock();
    // The lock is held to the end of the body, so the session cannot be replaced while its engine
    // cancels.
    if (*slot) {
        auto engine = (*slot)->p2p();
        (void)engine.cancel(id);
    }
    // Also the answer when nobody is signed in or the engine's cancel fails, so the page cannot
    // tell these cases from a cancelled transfer.
    co_return Answer::null();
}

} // namespace qz::desktop::commands
