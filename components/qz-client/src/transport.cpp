/*
 * Chooses the TLS trust and proxy settings for a server address. builder does this for HTTP and
 * connector for WebSockets, and both get their anchor from client_tls, which reads a local
 * certificate file for loopback addresses alone. An empty optional from it means no local
 * certificate, not a failure, and connector then falls back to the system's default verify paths.
 */
#include "qz/client/transport.hpp"

#include "qz/client/texts.hpp"
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qz::client::transport {

namespace {

using Bytes = std::vector<std::uint8_t>;

ClientError io_error(int err) { return ClientError::Io{std::error_code(err, std::system_category())}; }

// The whole file; nothing when it does not exist.
qz::Result<std::optional<Bytes>, ClientError> read_file(const std::filesystem::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<Bytes>{};
        return qz::unexpected(io_error(errno));
    }
    Bytes out;
    std::uint8_t buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close() may overwrite errno, so the read error is saved first.
            int err = errno;
            ::close(fd);
            return qz::unexpected(io_error(err));
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return std::optional<Bytes>(std::move(out));
}

} // namespace

ClientError bad() { return ClientError::Other{std::string(texts::kTransport)}; }

qz::Result<std::optional<TlsConfig>, ClientError> client_tls(const qz::protocol::Url& address) {
    const std::optional<TlsConfig> none;
    if (!qz::protocol::transport::loopback(address)) return none;
    auto port = address.port_or_known_default();
    if (!port) return none;
    auto path = qz::protocol::transport::local_certificate(*port);
    if (!path) return none;
    auto bytes = read_file(*path);
    if (!bytes) return qz::unexpected(std::move(bytes).error());
    if (!*bytes) return none;
    auto tls = TlsConfig::from_der(**bytes);
    if (!tls) return qz::unexpected(bad());
    return tls;
}

qz::Result<HttpSettings, ClientError> builder(const qz::protocol::Url& address) {
    HttpSettings settings;
    // Holds for a loopback address even when no local certificate is found.
    settings.no_proxy = qz::protocol::transport::loopback(address);
    auto tls = client_tls(address);
    if (!tls) return qz::unexpected(std::move(tls).error());
    settings.tls = std::move(*tls);
    return settings;
}

qz::Result<Connector, ClientError> connector(std::string_view address) {
    auto url = qz::protocol::Url::parse(address);
    // The client never opens an unencrypted WebSocket.
    if (!url || url->scheme() != "wss") return qz::unexpected(bad());
    auto tls = client_tls(*url);
    if (!tls) return qz::unexpected(std::move(tls).error());
    namespace ssl = boost::asio::ssl;
    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
    ctx->set_verify_mode(ssl::verify_peer);
    Connector out;
    if (*tls) {
        X509_STORE* store = (*tls)->new_store();
        if (store == nullptr) return qz::unexpected(bad());
        // The context takes over the store's reference, so it is not freed here. It replaces the
        // default store, leaving the local certificate's store as the only source of trust.
        SSL_CTX_set_cert_store(ctx->native_handle(), store);
        out.local_anchor = true;
    } else {
        boost::system::error_code ec;
        ctx->set_default_verify_paths(ec);
    }
    out.context = std::move(ctx);
    return out;
}

} // namespace qz::client::transport
