#pragma once
// Certificates made at test time: a self-signed development certificate, another authority,
// and server certificates that authority signs.

#include <cstdint>
#include <string>
#include <vector>

namespace qz::client::test {

struct Issued {
    std::string cert_pem;
    std::string key_pem;
    std::vector<std::uint8_t> cert_der;
};

struct Names {
    std::string common_name = "localhost";
    std::vector<std::string> dns = {"localhost"};
    std::vector<std::string> ips = {"127.0.0.1", "::1"};
};

// A self-signed server certificate, as the development server makes for itself.
Issued self_signed(const Names& names = {});
// A certificate authority of its own.
Issued authority(const std::string& common_name);
// A server certificate for the names, signed by the authority.
Issued signed_by(const Issued& authority, const Names& names = {});

} // namespace qz::client::test
