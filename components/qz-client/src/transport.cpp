#include "qz/client/transport.hpp"

#include "qz/client/texts.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qz::client::transport {

namespace {

ClientError io_error(int err) { return ClientError::Io{std::error_code(err, std::system_category())}; }

std::optional<std::filesystem::path> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir != '\0')
        return found->pw_dir;
    return std::nullopt;
}

// The whole file; nothing when it does not exist.
qz::Result<std::optional<std::vector<std::uint8_t>>, ClientError> read_file(const std::filesystem::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::vector<std::uint8_t>>{};
        return qz::unexpected(io_error(errno));
    }
    std::vector<std::uint8_t> out;
    std::uint8_t buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return qz::unexpected(io_error(err));
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return std::optional<std::vector<std::uint8_t>>(std::move(out));
}

} // namespace

ClientError bad() { return ClientError::Other{std::string(texts::kTransport)}; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

std::optional<std::filesystem::path> local_certificate(std::uint16_t port) {
    auto home = home_folder();
    if (!home) return std::nullopt;
    return *home / ".qz-dev" / "tls" / ("localhost-" + std::to_string(port) + ".der");
}

qz::Result<std::optional<TlsConfig>, ClientError> client_tls(const Endpoint& address) {
    const std::optional<TlsConfig> none;
    if (!address.loopback) return none;
    auto port = address.port ? address.port : default_port(address.scheme);
    if (!port) return none;
    auto path = local_certificate(*port);
    if (!path) return none;
    auto bytes = read_file(*path);
    if (!bytes) return qz::unexpected(std::move(bytes).error());
    if (!*bytes) return none;
    auto tls = TlsConfig::from_der(**bytes);
    if (!tls) return qz::unexpected(bad());
    return tls;
}

qz::Result<HttpSettings, ClientError> builder(const Endpoint& address) {
    HttpSettings settings;
    settings.no_proxy = address.loopback;
    auto tls = client_tls(address);
    if (!tls) return qz::unexpected(std::move(tls).error());
    settings.tls = std::move(*tls);
    return settings;
}

qz::Result<Connector, ClientError> connector(const Endpoint& address) {
    // The client never opens an unencrypted WebSocket.
    if (address.scheme != "wss") return qz::unexpected(bad());
    auto tls = client_tls(address);
    if (!tls) return qz::unexpected(std::move(tls).error());
    namespace ssl = boost::asio::ssl;
    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
    ctx->set_verify_mode(ssl::verify_peer);
    Connector out;
    if (*tls) {
        X509_STORE* store = (*tls)->new_store();
        if (store == nullptr) return qz::unexpected(bad());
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
