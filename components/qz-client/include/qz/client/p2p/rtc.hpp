#pragma once
// The WebRTC stack a transfer's peer connection runs on: one peer connection with its ICE
// settings, offer and answer, trickled candidates, and reliable data channels that carry text
// and binary messages. The implementation behind it runs its own threads; every handler call
// and every completion reaches the caller's executor.
//
//     auto pc = rtc::PeerConnection::create(ex, config, handler);
//     auto dc = pc.value()->create_data_channel("qz-file");
//     auto offer = co_await pc.value()->create_offer();
//     co_await pc.value()->set_local_description(*offer);
//     // handler->on_ice_candidate(...) for every gathered candidate; events of dc through
//     // dc.value()->events().

#include "qz/client/p2p/p2p_link.hpp"
#include "qz/protocol/result.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::client::rtc {

// One STUN ("stun:host:port") or TURN ("turn:host:port?transport=udp", "turns:...") server.
struct IceServer {
    std::vector<std::string> urls;
    std::string username;
    std::string credential;
    bool operator==(const IceServer&) const = default;
};

struct Config {
    std::vector<IceServer> ice_servers;
    // "host:port" or "[v6]:port"; "0.0.0.0" stands for every local IPv4 address and port 0
    // for a port the system picks. An empty list turns that transport off.
    std::vector<std::string> udp_addrs{"0.0.0.0:0"};
    std::vector<std::string> tcp_addrs{"0.0.0.0:0"};
    // Minimum time before a host candidate pair may be accepted. The GStreamer ICE agent has
    // no such setting and uses its own timing; kept so callers state what they want.
    std::chrono::nanoseconds host_pair_min_wait{0};
};

enum class SdpType : std::uint8_t { offer, answer };

struct SessionDescription {
    SdpType type = SdpType::offer;
    std::string sdp;
    bool operator==(const SessionDescription&) const = default;
};

// A candidate as it travels between peers; a remote one needs sdp_mid or sdp_mline_index.
struct IceCandidate {
    std::string candidate; // "candidate:..."
    std::optional<std::string> sdp_mid;
    std::optional<std::uint16_t> sdp_mline_index;
    std::optional<std::string> username_fragment;
    std::optional<std::string> url;
    bool operator==(const IceCandidate&) const = default;
};

enum class PeerConnectionState : std::uint8_t {
    unspecified,
    new_,
    connecting,
    connected,
    disconnected,
    failed,
    closed,
};

enum class IceGatheringState : std::uint8_t { unspecified, new_, gathering, complete };

// Defaults: reliable, ordered, announced in-band.
struct DataChannelInit {
    bool ordered = true;
    std::optional<std::uint16_t> max_retransmits;
    std::optional<std::uint16_t> max_packet_life_time; // milliseconds
    std::string protocol;
    // Pre-negotiated channels need the same id on both sides.
    std::optional<std::uint16_t> negotiated_id;
};

// A data channel of a peer connection; keeps its connection alive. Sends are thread-safe and
// complete once the stack has taken the whole message, waiting while the stack's send buffer
// is full.
class DataChannel : public p2p::DataChannel {
public:
    virtual std::string label() const = 0;
    // The channel's events: open (also when it was open before this call), text, binary,
    // closed, then the end. Only the first call gets them; later calls get an ended source.
    virtual std::unique_ptr<p2p::LinkEventSource> events() = 0;
    // Starts the closing handshake; the closed event follows on both sides.
    virtual void close() = 0;
};

// Makes, once per process and on a thread of its own, what the first connection would
// otherwise make while it connects (the process's DTLS certificate: an RSA key, up to a second).
// The thread is joined when the last returned handle goes: hold one while connections may be
// made, and let it go before the process ends. Empty once the work is done.
std::shared_ptr<void> warm_up();

// Called on the executor given to `PeerConnection::create`, one call at a time, in the order
// the stack reported them. Must not block.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void on_data_channel(std::shared_ptr<DataChannel> channel) = 0;
    virtual void on_ice_candidate(IceCandidate candidate) = 0;
    virtual void on_connection_state_change(PeerConnectionState state) = 0;
    virtual void on_ice_gathering_state_change(IceGatheringState state) = 0;
};

// Operations are thread-safe; failures carry the stack's error text. Dropping the last handle
// tears the connection down in the background; `close` does it and waits.
class PeerConnection {
public:
    virtual ~PeerConnection() = default;

    // Fails when the stack or one of its plugins is missing or a setting cannot be used.
    static qz::Result<std::shared_ptr<PeerConnection>, std::string>
    create(boost::asio::any_io_executor ex, Config config, std::shared_ptr<Handler> handler);

    virtual boost::asio::awaitable<qz::Result<SessionDescription, std::string>> create_offer() = 0;
    virtual boost::asio::awaitable<qz::Result<SessionDescription, std::string>> create_answer() = 0;
    // Setting the local description starts ICE gathering.
    virtual boost::asio::awaitable<qz::Result<void, std::string>>
    set_local_description(SessionDescription description) = 0;
    virtual boost::asio::awaitable<qz::Result<void, std::string>>
    set_remote_description(SessionDescription description) = 0;
    virtual boost::asio::awaitable<qz::Result<void, std::string>>
    add_ice_candidate(IceCandidate candidate) = 0;
    // The pending local description or else the current one, with the candidates gathered so
    // far; nothing before one was set.
    virtual std::optional<SessionDescription> local_description() const = 0;
    // Before the offer is created, so that the offer carries the data channel's media line.
    virtual qz::Result<std::shared_ptr<DataChannel>, std::string>
    create_data_channel(const std::string& label, const DataChannelInit& init = {}) = 0;
    virtual PeerConnectionState connection_state() const = 0;
    // Stops the connection and its channels; later operations fail. Idempotent.
    virtual boost::asio::awaitable<void> close() = 0;
};

} // namespace qz::client::rtc
