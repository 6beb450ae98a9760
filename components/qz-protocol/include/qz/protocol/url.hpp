#pragma once
// Absolute URLs by the WHATWG URL rules (the rules browsers and Node's URL follow): special
// schemes, IPv4 number forms, IPv6, IDNA host names, default ports, dot segments, the
// percent-encoding sets, and empty query and fragment marks kept apart from absent ones.
// Relative references are not read: there is never a base URL here.

#include "qz/protocol/result.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::protocol {

enum class HostKind : std::uint8_t {
    None,   // no host at all ("mailto:x")
    Empty,  // an empty host ("file:///x")
    Domain, // a special scheme's domain, lower-cased and IDNA-converted
    Opaque, // a non-special scheme's host text, percent-encoded as written
    Ipv4,
    Ipv6,
};

enum class UrlError : std::uint8_t {
    RelativeUrlWithoutBase,
    EmptyHost,
    InvalidDomainCharacter,
    InvalidInternationalDomainName,
    InvalidIpv4Address,
    InvalidIpv6Address,
    InvalidPort,
};

// The parser's description of the failure, e.g. "invalid port number".
std::string_view to_text(UrlError error);

class Url {
public:
    static Result<Url, UrlError> parse(std::string_view input);

    // The serialized URL.
    std::string href() const;

    // Lower-case scheme, without the ":".
    const std::string& scheme() const { return scheme_; }
    // One of ftp, file, http, https, ws, wss.
    bool special() const;
    const std::string& username() const { return username_; }
    // Empty when there is none; an empty password is not kept.
    const std::string& password() const { return password_; }
    HostKind host_kind() const { return host_kind_; }
    bool has_host() const { return host_kind_ != HostKind::None; }
    // The serialized host: IPv6 in brackets; empty for HostKind::None and Empty.
    const std::string& host() const { return host_; }
    // Valid for HostKind::Ipv4 / Ipv6.
    std::uint32_t ipv4() const { return ipv4_; }
    const std::array<std::uint16_t, 8>& ipv6() const { return ipv6_; }
    // The explicit port; a scheme's default port is never kept.
    std::optional<std::uint16_t> port() const { return port_; }
    std::optional<std::uint16_t> port_or_known_default() const;
    // The serialized path ("/" for an http URL written without one).
    const std::string& path() const { return path_; }
    bool has_opaque_path() const { return opaque_path_; }
    // Without the "?" / "#"; an empty value means a bare mark, nothing means no mark.
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // Changes the scheme as a browser's protocol setter does: special only to special, never
    // to file with credentials or a port; a port equal to the new default is dropped. False
    // (and nothing changed) when refused.
    bool set_scheme(std::string_view scheme);
    // Appends form-urlencoded key=value pairs after the query's existing pairs; a query that
    // is then empty is removed, question mark included.
    void append_query_pairs(std::span<const std::pair<std::string, std::string>> pairs);

private:
    friend class UrlParser;

    std::string scheme_;
    std::string username_;
    std::string password_;
    HostKind host_kind_ = HostKind::None;
    std::string host_;
    std::uint32_t ipv4_ = 0;
    std::array<std::uint16_t, 8> ipv6_{};
    std::optional<std::uint16_t> port_;
    std::string path_;
    bool opaque_path_ = false;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// The default port of a special scheme (ftp 21, http and ws 80, https and wss 443).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// application/x-www-form-urlencoded: bytes as UTF-8; letters, digits and *-._ unchanged, space
// as "+", everything else percent-encoded in upper-case hex.
void append_form_urlencoded(std::string& out, std::string_view text);
// key=value pairs joined by "&"; empty for no pairs.
std::string form_urlencoded(std::span<const std::pair<std::string, std::string>> pairs);

} // namespace qz::protocol
