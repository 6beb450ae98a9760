#pragma once
// ClientError: the error of every operation of the client core.

#include <cstdint>
#include <string>
#include <system_error>
#include <variant>

namespace qz::client {

class ClientError {
public:
    // An error answer of the server.
    struct Api {
        std::uint16_t status = 0;
        std::string code;
        std::string message;
    };
    // The HTTP client's failure: connection, TLS, time limit, sending or reading a body.
    struct Network {
        std::string text;
        bool timeout = false;
        // The connection closed before the body reached its announced length (no transport
        // error: the body ended early).
        bool ended_early = false;
    };
    struct InvalidUrl {
        std::string text;
    };
    // The operating system's input/output error.
    struct Io {
        std::error_code code;
    };
    struct Other {
        std::string text;
    };
    using Kind = std::variant<Api, Network, InvalidUrl, Io, Other>;

    ClientError(Api e) : kind_(std::move(e)) {}
    ClientError(Network e) : kind_(std::move(e)) {}
    ClientError(InvalidUrl e) : kind_(std::move(e)) {}
    ClientError(Io e) : kind_(std::move(e)) {}
    ClientError(Other e) : kind_(std::move(e)) {}

    const Kind& kind() const noexcept { return kind_; }
    template <class V> bool is() const noexcept { return std::holds_alternative<V>(kind_); }
    template <class V> const V* as() const noexcept { return std::get_if<V>(&kind_); }

    // The text shown to the user.
    std::string display() const;
    // The developer's form: the variant's name and its contents.
    std::string debug() const;
    // The underlying cause's text (Network and Io only; empty otherwise).
    std::string source() const;

private:
    Kind kind_;
};

} // namespace qz::client
