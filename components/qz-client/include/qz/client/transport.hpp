#pragma once
// The network set-up of the client core: the settings of its HTTP clients, the TLS trust for a
// server on the user's own machine, the TLS connector of its WebSocket connections, and the one
// error text shown when sealing or TLS set-up fails.

#include "qz/client/error.hpp"
#include "qz/client/http.hpp"
#include "qz/protocol/result.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qz::protocol {
class Url;
}

namespace qz::client::transport {

// The limit each of the API client's two HTTP clients adds to the builder's settings: a whole
// request on the request client, and the longest wait without data on the transfer client.
inline constexpr std::chrono::seconds kRequestTotalLimit{30};
inline constexpr std::chrono::seconds kTransferStallLimit{60};
// Sealed answers are held and opened whole; a server (or anything in between) must not make
// the client hold more than this.
inline constexpr std::uint64_t kSealedAnswerLimit = 64ull * 1024 * 1024;

// ClientError::Other with the text shown whenever sealing or TLS trust cannot be established.
ClientError bad();

// For a loopback server whose certificate file (for its port, explicit or the scheme's
// default) exists: TLS trusting only that certificate. Nothing otherwise (the platform's
// trust). ClientError::Io when the file cannot be read, the transport error when it is not a
// certificate. Reads the file anew on each call; thread-safe.
qz::Result<std::optional<TlsConfig>, ClientError> client_tls(const qz::protocol::Url& address);

// The settings every HTTP client of one server shares: no redirects, the user agent, a 10 s
// connect limit, no proxy for a loopback server, and the TLS of `client_tls`. The caller adds
// its time limit and creates the client.
qz::Result<HttpSettings, ClientError> builder(const qz::protocol::Url& address);

// TLS for a WebSocket connection: the platform's trust, or only the local certificate.
struct Connector {
    std::shared_ptr<boost::asio::ssl::context> context;
    bool local_anchor = false;
};

// The connector for a WebSocket address; the transport error for an address that does not
// parse or whose scheme is not "wss", without touching the network.
qz::Result<Connector, ClientError> connector(std::string_view address);

// Prepares a TLS stream of a connector for the host (as a URL writes it, IPv6 in brackets or
// not): the host-name check, and server name indication for a name (never for an address).
// Call before the handshake; false when the name cannot be set.
template <class Stream> bool secure(boost::asio::ssl::stream<Stream>& stream, std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    stream.set_verify_mode(boost::asio::ssl::verify_peer);
    stream.set_verify_callback(boost::asio::ssl::host_name_verification(host));
    boost::system::error_code not_address;
    boost::asio::ip::make_address(host, not_address);
    return !not_address || SSL_set_tlsext_host_name(stream.native_handle(), host.c_str()) == 1;
}

} // namespace qz::client::transport
