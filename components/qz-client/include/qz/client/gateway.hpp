#pragma once
// The live gateway connection of a signed-in session: one task that keeps one sealed WebSocket
// to the server, reports its status, hands every server event to the session's callback in
// order, sends the frames queued by the rest of the program, heartbeats, and reconnects with
// back-off. It stops when its handle is dropped or the server refuses the login.

#include "qz/client/gateway_clock.hpp"
#include "qz/protocol/gateway.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/models/identity.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qz::client {
class ApiClient;
} // namespace qz::client

namespace qz::client::gateway {

using qz::protocol::gateway::ClientFrame;
using qz::protocol::gateway::ServerEvent;

enum class ConnectionStatus { connecting, connected, disconnected, unauthorized };
QZ_JSON_ENUM(ConnectionStatus, "connecting", "connected", "disconnected", "unauthorized");

struct RetryInfo {
    std::uint32_t attempt = 0; // since the last successful connection, from 1
    std::uint64_t delay_ms = 0;

    bool operator==(const RetryInfo&) const = default;
};
QZ_JSON_RECORD(RetryInfo, "RetryInfo",
               QZ_FIELD(attempt, "attempt", required),
               QZ_FIELD(delay_ms, "delay_ms", required));

using GatewayUpdate = std::variant<ConnectionStatus, RetryInfo, ServerEvent>;
using GatewayCallback = std::function<void(GatewayUpdate)>;

// What the signed-in client gives the task; fixed for its life.
struct GatewayLogin {
    std::string gateway_url;   // "wss://host:port/api/v1/gateway"
    std::string authorization; // the Authorization header value
    std::string token;         // the sealing secret
};

struct GatewayOptions {
    std::shared_ptr<Clock> clock = steady_clock();
};

namespace detail {
class FrameQueue;
struct TaskShared;
} // namespace detail

// A sending end of the frame queue; cheap to copy, usable from any thread. Frames sent after
// the task has ended are dropped.
class GatewaySender {
public:
    void send(ClientFrame frame) const;

private:
    friend class GatewayHandle;
    explicit GatewaySender(std::shared_ptr<detail::FrameQueue> q) : queue_(std::move(q)) {}
    std::shared_ptr<detail::FrameQueue> queue_;
};

// Owns the task: dropping it aborts the task wherever it waits, and nothing more is reported.
// Like everything bound to the runtime, it must not outlive the runtime.
class GatewayHandle {
public:
    explicit GatewayHandle(std::shared_ptr<detail::TaskShared> s); // made by spawn_gateway
    GatewayHandle(GatewayHandle&&) noexcept;
    GatewayHandle& operator=(GatewayHandle&&) noexcept;
    ~GatewayHandle();

    void send(ClientFrame frame) const;
    GatewaySender sender() const;
    // Cuts a connection attempt or back-off wait short; no effect on a live connection.
    void reconnect_now() const;
    // True once the task has returned (refused login or abort).
    bool finished() const;

private:
    std::shared_ptr<detail::TaskShared> shared_;
};

// The address the task connects to: the gateway address with the fixed protocol options.
std::string gateway_address(std::string_view gateway_url);

// Starts the task on `executor` (it runs on a strand of it) and returns at once. The callback
// is called on the task, one update at a time, in order.
GatewayHandle spawn_gateway(const boost::asio::any_io_executor& executor, GatewayLogin login,
                            GatewayCallback callback, GatewayOptions options = {});

// The task of a signed-in client, on the client's executor: its gateway address, authorisation
// and token are read once. The client is only borrowed.
GatewayHandle spawn_gateway(const ApiClient& api, GatewayCallback callback,
                            GatewayOptions options = {});

// The opened roster payload: "QZR1", n (u32 LE), n state bytes, one gzip member holding a JSON
// array of n members. Its state bytes and inflated JSON; nothing when the header is off, the
// gzip member does not read, or its content exceeds 64 MiB.
struct RosterParts {
    std::vector<std::uint8_t> states;
    std::string json;
};
std::optional<RosterParts> inflate_roster(std::span<const std::uint8_t> payload);

// The roster's members, their presence taken from the state bytes (0 offline, 1 online, 2 away).
std::optional<std::vector<qz::protocol::Member>> decode_roster(std::span<const std::uint8_t> payload);

// The pairs of an opened presence batch ("QZP1" and a JSON array of [user id, online]).
std::optional<std::vector<std::pair<qz::protocol::Uuid, bool>>>
decode_presence(std::span<const std::uint8_t> payload);

} // namespace qz::client::gateway
