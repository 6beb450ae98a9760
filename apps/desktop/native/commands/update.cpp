// Update commands: check the update server, install the update found.
#include "app/handle.hpp"
#include "app/logging.hpp"
#include "commands/dispatch.hpp"
#include "update/texts.hpp"
#include "update/updater.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

namespace qz::desktop::commands {

namespace {

namespace texts = update::texts;

// The built-in server first, else the signed-in session's.
boost::asio::awaitable<std::optional<std::string>> update_server(AppHandle& app) {
    if (auto built_in = update::baked(app.settings.default_server))
        co_return built_in;
    auto session = co_await app.state.session.lock();
    if (*session)
        co_return (*session)->api().server_url();
    co_return std::nullopt;
}

// The build's key, or the door's in its place.
std::string_view update_key(const AppHandle& app) {
    return app.settings.update_pubkey ? std::string_view(*app.settings.update_pubkey) : app.context.updater.pubkey;
}

// An awaitable that never resumes: the program has been replaced, there is no one to answer.
boost::asio::awaitable<void> forever() {
    boost::asio::steady_timer never(co_await boost::asio::this_coro::executor,
                                    boost::asio::steady_timer::time_point::max());
    boost::system::error_code ignored;
    co_await never.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
}

} // namespace

boost::asio::awaitable<Answer> check_update(AppHandle& app, Call) {
    const auto server = co_await update_server(app);
    if (!server)
        co_return Answer::null();
    auto endpoint = update::endpoint(*server);
    if (!endpoint)
        co_return Answer::text(endpoint.error());
    auto check = update::Check::prepare(app.executor, std::move(*endpoint), std::string(app.context.version));
    if (!check)
        co_return Answer::text(check.error());
    auto found = co_await check->run();
    if (!found) // the slot keeps what an earlier check found
        co_return Answer::text(fmt::format(fmt::runtime(texts::kCheckFailed), found.error()));
    std::optional<update::UpdateInfo> info;
    if (*found)
        info = (*found)->info();
    {
        auto slot = co_await app.pending.lock();
        *slot = std::move(*found);
    }
    co_return info ? ok(*info) : Answer::null();
}

boost::asio::awaitable<Answer> install_update(AppHandle& app, Call) {
    std::optional<update::FoundUpdate> update;
    {
        auto slot = co_await app.pending.lock();
        update = std::exchange(*slot, std::nullopt);
    }
    if (!update)
        co_return Answer::text(texts::kNothingPending);
    auto done = co_await update::download_and_install(
        app.executor, app.blocking, *update, update_key(app), app.platform.self_update,
        [&app](const update::Progress& p) { app.emitter.emit("update-progress", protocol::json::to_json(p)); });
    if (done) {
        logger("qz_desktop_lib::update")->info("update installed; restarting version={}", update->version);
        if (auto restarted = app.platform.self_update.restart(); restarted) {
            co_await forever();
            co_return Answer::null();
        } else {
            done = qz::unexpected(std::move(restarted).error());
        }
    }
    {
        // Back in the slot (over whatever a check stored meanwhile), so a retry needs no check.
        auto slot = co_await app.pending.lock();
        *slot = std::move(update);
    }
    co_return Answer::text(fmt::format(fmt::runtime(texts::kInstallFailed), done.error()));
}

} // namespace qz::desktop::commands
