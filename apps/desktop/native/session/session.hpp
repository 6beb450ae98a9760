#pragma once
// The live state of one sign-in: the API client with the user's token, the gateway connection,
// the peer-to-peer engine, the latest client configuration and two background tasks (the
// configuration refresh and the idle monitor). Built by Session::start once the server has
// accepted the user; it then runs by itself and reports through the page's events. Dropping
// it aborts its tasks and shuts its engine down.
//
// A Session lives in the session slot of AppState; its members are reached under that slot's
// lock. The accessors are thread-safe except `withdrawn`, which the slot's lock guards.

#include "qz/client/api.hpp"
#include "qz/client/gateway.hpp"
#include "qz/client/p2p/p2p.hpp"
#include "qz/client/p2p/p2p_offers.hpp"
#include "qz/protocol/api_responses.hpp"
#include "qz/protocol/uuid.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace qz::desktop {

struct AppHandle;

namespace session {
class WakeSignal;
class NotifyCtx;
struct ConfigCell;
} // namespace session

// Offers the user withdrew recently, newest first, for the restart command.
inline constexpr std::size_t kMaxWithdrawn = 100;

class Session {
public:
    // Synchronous: does the offer-file work and starts the tasks; waits for nothing on the
    // network. Never fails.
    static Session start(const AppHandle& app, client::ApiClient api, protocol::Uuid user_id);

    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    ~Session();

    const client::ApiClient& api() const;
    const client::gateway::GatewayHandle& gateway() const;
    const client::p2p::P2pEngine& p2p() const;
    // The configuration last fetched; none before the first success.
    std::optional<protocol::api::ClientConfig> client_config() const;
    // The configuration cell itself: every sign-in makes a new one, so a command that sees
    // another cell knows that another session took this one's place.
    std::shared_ptr<const void> identity() const;
    std::deque<std::pair<protocol::Uuid, client::p2p::SharedFile>>& withdrawn();
    const protocol::Uuid& user_id() const;

private:
    struct State;
    explicit Session(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

namespace session {

// The gateway callback of a session: status, retry notices and server events to the page;
// transfer signalling to the relay registry or the engine; configuration refresh and the
// idle monitor's wake-up; native notifications.
client::gateway::GatewayCallback start_gateway(const AppHandle& app, client::p2p::P2pEngine engine,
                                               std::shared_ptr<WakeSignal> refresh,
                                               std::shared_ptr<WakeSignal> ready,
                                               std::shared_ptr<NotifyCtx> notify);

} // namespace session
} // namespace qz::desktop
