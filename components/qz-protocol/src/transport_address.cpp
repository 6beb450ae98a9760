// Judging a server address: credentials, loopback, the local development certificate.
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qz::protocol::transport {
namespace {

// Folds only ASCII capitals, so the result does not depend on the locale.
bool ieq_localhost(std::string_view s) {
    constexpr std::string_view kName = "localhost";
    if (s.size() != kName.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != kName[i])
            return false;
    }
    return true;
}

// Strict dotted-quad text ("127.0.0.1"; no leading zeros, no short forms), as a host text of a
// scheme whose addresses the URL rules leave unread carries it.
std::optional<std::uint32_t> dotted_quad(std::string_view s) {
    std::uint32_t v = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (s.empty() || s.front() != '.')
                return std::nullopt;
            s.remove_prefix(1);
        }
        std::size_t len = 0;
        unsigned octet = 0;
        // Reads up to four digits so that a part that is too long shows up as len > 3, while the
        // octet stays far from overflowing.
        while (len < s.size() && s[len] >= '0' && s[len] <= '9' && len < 4)
            octet = octet * 10 + static_cast<unsigned>(s[len++] - '0');
        if (len == 0 || len > 3 || octet > 255 || (len > 1 && s[0] == '0'))
            return std::nullopt;
        v = (v << 8) | octet;
        s.remove_prefix(len);
    }
    if (!s.empty())
        return std::nullopt;
    return v;
}

bool loopback_v6(const std::array<std::uint16_t, 8>& a) {
    for (int i = 0; i < 7; ++i)
        if (a[i] != 0)
            return false;
    return a[7] == 1;
}

} // namespace

// Accepts a URL only if it names a host and carries no user name, password, query or fragment.
bool authenticated_url(const Url& url) {
    // An empty host ("foo://") names no server.
    return url.host_kind() != HostKind::None && url.host_kind() != HostKind::Empty &&
           url.username().empty() && url.password().empty() && !url.query() && !url.fragment();
}

bool loopback(const Url& url) {
    switch (url.host_kind()) {
    case HostKind::Ipv4:
        return (url.ipv4() >> 24) == 127;
    case HostKind::Ipv6:
        return loopback_v6(url.ipv6());
    case HostKind::Domain:
    // Opaque hosts keep their spelling and are not read as addresses by the URL parser, hence the
    // comparison without case and the dotted-quad check here.
    case HostKind::Opaque: {
        const std::string& host = url.host();
        if (ieq_localhost(host))
            return true;
        if (auto v4 = dotted_quad(host))
            return (*v4 >> 24) == 127;
        return false;
    }
    case HostKind::None:
    case HostKind::Empty:
        return false;
    }
    return false;
}

// An empty HOME is treated like an unset one, and the user database is asked instead.
std::optional<std::string> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, so a fixed size stands in.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both need checking.
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || *found->pw_dir == '\0')
        return std::nullopt;
    // pw_dir points into buf, so the text is copied before buf goes away.
    return std::string(found->pw_dir);
}

// Builds the path only and does not look at the disk. Port 8443 gives
// .qz-dev/tls/localhost-8443.der under the home folder.
std::optional<std::filesystem::path> local_certificate(std::uint16_t port,
                                                       const std::optional<std::string>& home) {
    if (!home)
        return std::nullopt;
    return std::filesystem::path(*home) / ".qz-dev" / "tls" /
           ("localhost-" + std::to_string(port) + ".der");
}

std::optional<std::filesystem::path> local_certificate(std::uint16_t port) {
    return local_certificate(port, home_folder());
}

} // namespace qz::protocol::transport
