#pragma once
// The session's configuration task: fetches the client configuration at once, hands it to the
// engine and keeps it in a cell; retries after 30 s on failure and fetches again every 4 h,
// or at once when the refresh signal fires. Time passes only through the injected clock.

#include "session/wake.hpp"

#include "qz/client/error.hpp"
#include "qz/client/gateway_clock.hpp"
#include "qz/protocol/api_responses.hpp"
#include "qz/protocol/result.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qz::desktop::session {

inline constexpr std::chrono::seconds kConfigRetry{30};
inline constexpr std::chrono::seconds kConfigRefresh{14400};

// The latest configuration. Closed when its session ends: nothing is stored afterwards, even by
// a fetch that was already answered.
struct ConfigCell {
    std::optional<protocol::api::ClientConfig> get() const {
        std::lock_guard lock(mutex);
        return config;
    }
    // False when the cell is closed.
    bool put(protocol::api::ClientConfig c) {
        std::lock_guard lock(mutex);
        if (closed)
            return false;
        config = std::move(c);
        return true;
    }
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
    }

    mutable std::mutex mutex;
    std::optional<protocol::api::ClientConfig> config;
    bool closed = false;
};

using ConfigFetch =
    std::function<boost::asio::awaitable<Result<protocol::api::ClientConfig, client::ClientError>>()>;
using ConfigApply = std::function<void(const protocol::api::ClientConfig&)>;

// Runs until cancelled or the cell is closed.
boost::asio::awaitable<void> config_task(ConfigFetch fetch, ConfigApply apply,
                                         std::shared_ptr<ConfigCell> cell,
                                         std::shared_ptr<WakeSignal> refresh,
                                         std::shared_ptr<client::gateway::Clock> clock);

} // namespace qz::desktop::session
