/*
 * Builds, runs and tears down one sign-in. Starting it creates the transfer engine, restores the
 * saved offers into it, connects the gateway, and then spawns the idle and configuration tasks.
 * From there the gateway callback drives things: it routes each update to the page, the engine,
 * the cloud handler or the notification context, and fires wake signals that the two tasks wait
 * on. The engine answers peers through a sender cell that is filled once the gateway exists.
 * Destruction stops the tasks before the engine, and the engine before the members are released.
 */
#include "session/session.hpp"

#include "alerts/alerts.hpp"
#include "app/handle.hpp"
#include "cloud/cloud.hpp"
#include "files/offers.hpp"
#include "idle/idle.hpp"
#include "paste/paste.hpp"
#include "session/config_task.hpp"
#include "app/logging.hpp"
#include "session/login_place.hpp"
#include "session/notify.hpp"
#include "session/stored_login.hpp"
#include "session/task.hpp"
#include "session/wake.hpp"

#include "qz/client/p2p/p2p_receive.hpp"
#include "qz/client/p2p/p2p_send.hpp"
#include "qz/protocol/json/record.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>

namespace qz::desktop {

namespace gw = client::gateway;
namespace p2p = client::p2p;
using protocol::Uuid;
using protocol::gateway::ServerEvent;

// Members are released in the reverse of this order once the tasks are aborted and the
// engine is shut down: the client, the gateway (its task and callback end with it), the
// engine, the withdrawn offers, the configuration, and last the task handles.
struct Session::State {
    session::TaskHandle config_task;
    session::TaskHandle idle_task;
    std::shared_ptr<session::ConfigCell> client_config;
    std::deque<std::pair<Uuid, p2p::SharedFile>> withdrawn;
    p2p::P2pEngine p2p;
    gw::GatewayHandle gateway;
    client::ApiClient api;
    Uuid user_id;
};

namespace session {

namespace {

// Written once, after the engine exists and before the gateway can deliver anything that
// makes the engine signal; readers see no sender or the final one.
class SenderCell {
public:
    // The first sender wins; later calls are ignored. The flag is stored last, with release order,
    // so a reader that sees it also finds the sender in place.
    void set(gw::GatewaySender s) {
        std::lock_guard lock(mutex_);
        if (!sender_)
            sender_.emplace(std::move(s));
        filled_.store(true, std::memory_order_release);
    }
    // Returns a copy, so the caller sends without holding the mutex. Until the flag is set the
    // lock is not touched at all.
    std::optional<gw::GatewaySender> get() const {
        if (!filled_.load(std::memory_order_acquire))
            return std::nullopt;
        std::lock_guard lock(mutex_);
        return sender_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<gw::GatewaySender> sender_;
    std::atomic<bool> filled_{false};
};

template <class T> void emit(const AppHandle& app, std::string_view event, const T& payload) {
    app.emitter.emit(event, protocol::json::to_json(payload));
}

// The stored offers of `user` registered again where their files are unchanged; the file is
// rewritten with those and the others are withdrawn on the server.
void restore_offers(const AppHandle& app, const client::ApiClient& api, p2p::P2pEngine& engine,
                    const Uuid& user) {
    const auto path = files::offers_file(app, user);
    if (!path)
        return;
    p2p::Offers offers;
    {
        // This scope closes the stream before persist_offers rewrites the offers further down.
        std::ifstream in(*path, std::ios::binary);
        std::error_code ec;
        const bool exists = std::filesystem::exists(*path, ec);
        // A missing file means no offers, and the pruning below still runs. A file that is there
        // but cannot be read or parsed ends the restore instead, so neither the pasted files nor
        // the stored list is changed on the strength of an incomplete list.
        if (exists || ec) {
            if (!in)
                return;
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            if (in.bad())
                return;
            auto read = p2p::read_offers(text);
            if (!read)
                return;
            offers = std::move(*read);
        }
    }
    // The paths are collected before the loop below moves the files into the engine, and they
    // include offers that may yet turn out stale.
    if (const auto folder = paste::directory(app, user)) {
        std::vector<std::filesystem::path> keep;
        keep.reserve(offers.size());
        for (const auto& [id, file] : offers)
            keep.push_back(file.path);
        // Pastes of this run stay too: a sign-in without a sign-out keeps them usable.
        for (auto& staged : app.state.files->with_staging([](const paste::Staging& s) { return s.paths(); }))
            keep.push_back(std::move(staged));
        paste::prune(*folder, keep);
    }
    if (offers.empty())
        return;
    std::vector<Uuid> stale;
    for (auto& [id, file] : offers) {
        struct stat st {};
        // Unchanged means a regular file, reached through symbolic links if need be, with the
        // recorded size. An offer stored with 1000 bytes whose file now has 1001 goes to the stale
        // list.
        if (::stat(file.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) == file.size)
            engine.share(id, std::move(file));
        else
            stale.push_back(id);
    }
    logger("qz_desktop_lib::files")
        ->info("restored P2P shares kept={} gone={}", engine.shared().size(), stale.size());
    // Comes after the loop so that the engine holds the offers that were kept, and before the
    // withdrawals, which run later and whose outcome does not affect the stored list.
    files::persist_offers(app, user, engine);
    if (stale.empty())
        return;
    // Detached, so the sign-in does not wait for the network. The client and the ids are passed as
    // parameters rather than captured: the lambda object is gone after this statement, while
    // parameters live in the coroutine's own frame. Results are ignored, so one refused withdrawal
    // does not keep the next from being tried.
    boost::asio::co_spawn(
        app.executor,
        [](client::ApiClient api, std::vector<Uuid> ids) -> boost::asio::awaitable<void> {
            for (const auto& id : ids)
                (void)co_await api.withdraw_p2p_offer(id);
        }(api, std::move(stale)),
        boost::asio::detached);
}

} // namespace

gw::GatewayCallback start_gateway(const AppHandle& app, p2p::P2pEngine engine,
                                  std::shared_ptr<WakeSignal> refresh,
                                  std::shared_ptr<WakeSignal> ready,
                                  std::shared_ptr<NotifyCtx> notify) {
    // The callback outlives this function, so it owns its copies of the handle, the engine and the
    // shared objects.
    return [app, engine = std::move(engine), refresh = std::move(refresh),
            ready = std::move(ready), notify = std::move(notify)](gw::GatewayUpdate update) mutable {
        if (auto* status = std::get_if<gw::ConnectionStatus>(&update)) {
            // The stored login is cleared before the status goes out, so the page hears of the
            // refusal after the attempt. A failure to clear does not hold the status back.
            if (*status == gw::ConnectionStatus::unauthorized)
                (void)clear_stored(login_place(app));
            emit(app, "gateway://status", *status);
            return;
        }
        if (auto* retry = std::get_if<gw::RetryInfo>(&update)) {
            emit(app, "gateway://retry", *retry);
            return;
        }
        auto& event = std::get<ServerEvent>(update);
        if (auto* signal = event.get<ServerEvent::Signal>()) {
            // The cloud handler is asked first, and the engine gets the signal only if that
            // handler does not claim it. Signals are not forwarded to the page.
            if (!cloud::handle_signal(app, signal->from, signal->transfer_id, signal->signal))
                engine.handle_signal(signal->from, signal->transfer_id, signal->signal);
            return;
        }
        if (event.get<ServerEvent::ClientConfigChanged>()) {
            refresh->fire();
            app.emitter.emit("gateway://event", protocol::gateway::write_server_event(event));
            return;
        }
        // No return here: ready must also reach track below, which builds the notification state
        // from it, and then the page.
        if (event.get<ServerEvent::Ready>())
            ready->fire();
        std::optional<Notification> shown;
        const bool sound = event.get<ServerEvent::Notify>() != nullptr;
        {
            // One lock spans both calls, so no other event can change the state between tracking
            // this one and deciding on it.
            std::lock_guard lock(notify->mutex);
            notify->track(event);
            if (sound || event.get<ServerEvent::DmCall>())
                shown = notify->decide(event);
        }
        if (shown)
            alerts::deliver(app, shown->title, shown->body, sound);
        app.emitter.emit("gateway://event", protocol::gateway::write_server_event(event));
    };
}

} // namespace session

Session Session::start(const AppHandle& app, client::ApiClient api, Uuid user_id) {
    // Breaks a cycle: the engine needs a way to send signals when it is built, but the sender
    // comes from the gateway, whose callback needs the engine. The engine's callback holds the
    // cell and looks the sender up each time it signals.
    auto cell = std::make_shared<session::SenderCell>();

    p2p::TransferTasks tasks;
    p2p::SendOptions send;
    send.blocking = app.blocking;
    tasks.send = p2p::sending_task(std::move(send));
    tasks.receive = p2p::receiving_task(app.blocking);
    p2p::P2pConfig p2p_config;
    p2p_config.udp_addrs = {app.settings.p2p_bind};
    p2p_config.tcp_addrs = {app.settings.p2p_bind};
    p2p::P2pEngine engine(
        app.executor, std::move(p2p_config),
        [cell](p2p::OutgoingSignal s) {
            if (auto sender = cell->get())
                sender->send(protocol::gateway::ClientFrame{protocol::gateway::ClientFrame::Signal{
                    s.to, s.transfer_id, std::move(s.signal)}});
        },
        [files = app.state.files](protocol::transfer::TransferEvent ev) {
            files->emit(std::move(ev));
        },
        std::move(tasks));
    engine.set_relay_endpoint(api.relay_endpoint());

    // Done before the gateway is spawned, so that a peer's signal arriving through it meets an
    // engine that already knows the restored offers.
    session::restore_offers(app, api, engine, user_id);

    // Each signal links the gateway callback, which fires it, to one task: refresh to the
    // configuration task, ready to the idle monitor.
    auto refresh = std::make_shared<session::WakeSignal>(app.executor);
    auto ready = std::make_shared<session::WakeSignal>(app.executor);
    auto notify = std::make_shared<session::NotifyCtx>(app.platform.clock);

    gw::GatewayOptions options;
    options.clock = session::clock_of(app);
    auto gateway = gw::spawn_gateway(
        api, session::start_gateway(app, engine, refresh, ready, std::move(notify)), options);

    auto idle_task = session::TaskHandle::spawn(app.executor,
                                                idle::monitor(app, gateway.sender(), ready));
    cell->set(gateway.sender());

    auto config = std::make_shared<session::ConfigCell>();
    auto config_task = session::TaskHandle::spawn(
        app.executor,
        session::config_task([api]() { return api.client_config(); },
                             [engine](const protocol::api::ClientConfig& c) mutable {
                                 engine.apply_client_config(c);
                             },
                             config, refresh, session::clock_of(app)));

    // The initializers are positional and must follow the order of State's fields; the empty
    // braces are the withdrawn list. The engine and the client are moved only here because the
    // callbacks and tasks above took their own copies.
    return Session(std::make_unique<State>(State{std::move(config_task), std::move(idle_task),
                                                 std::move(config), {}, std::move(engine),
                                                 std::move(gateway), std::move(api), user_id}));
}

Session::Session(std::unique_ptr<State> state) : state_(std::move(state)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        // The old state goes into a temporary whose destructor does the full teardown. Assigning
        // the pointer directly would release the state without aborting its tasks or shutting down
        // the engine. The self-check is needed because self-assignment would otherwise end the
        // session.
        Session old(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

Session::~Session() {
    // A moved-from session has no state and nothing to stop.
    if (!state_)
        return;
    state_->client_config->close();
    state_->config_task.abort();
    state_->idle_task.abort();
    state_->p2p.shutdown();
    state_.reset();
}

// This and the accessors below dereference the state, so they must not be called on a moved-from
// session.
const client::ApiClient& Session::api() const { return state_->api; }
const gw::GatewayHandle& Session::gateway() const { return state_->gateway; }
const p2p::P2pEngine& Session::p2p() const { return state_->p2p; }
std::optional<protocol::api::ClientConfig> Session::client_config() const {
    return state_->client_config->get();
}
// Meant for pointer comparison. Holding the result keeps the cell alive, so a later session's cell
// cannot turn up at the same address.
std::shared_ptr<const void> Session::identity() const { return state_->client_config; }
std::deque<std::pair<Uuid, p2p::SharedFile>>& Session::withdrawn() { return state_->withdrawn; }
const Uuid& Session::user_id() const { return state_->user_id; }

} // namespace qz::desktop
