#pragma once
// Sealing of REST bodies and gateway frames, and the rules that judge a server address.
//
// A sealed body is "QV01" | salt (32) | nonce (12) | AES-256-GCM ciphertext | tag (16). Its key
// is HKDF-SHA256(salt, secret, label + context); the context is also the additional data, so a
// body opens only in the place (request, answer, frame) it was sealed for. Failures are never
// explained: every one of them is an empty optional. All free functions are thread-safe.

#include "qz/protocol/transport_constants.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::protocol {
class Url;
}

namespace qz::protocol::transport {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

inline ByteView as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A byte string that is wiped when it is dropped; holds secrets.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(ByteView bytes) : bytes_(bytes.begin(), bytes.end()) {}
    SecretBytes(const SecretBytes&) = default;
    SecretBytes(SecretBytes&&) noexcept = default;
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes();

    ByteView view() const { return bytes_; }

private:
    void wipe() noexcept;
    Bytes bytes_;
};

// Seals plaintext for context; the result is plaintext.size() + 64 bytes. Nothing on an empty
// secret or a failing random source.
std::optional<Bytes> seal(ByteView secret, std::string_view context, ByteView plaintext);

// Opens body in place; the plaintext is the returned view into body (bytes 48 .. size - 16).
// Nothing when the body is short or foreign, the secret empty, or anything does not verify;
// body's contents are then unspecified.
std::optional<MutableBytes> open(ByteView secret, std::string_view context, MutableBytes body);

// The context of one HTTP request: request tag / nonce / method / path. The path begins with
// "/", so the text shows two slashes after the method.
std::string http_context(std::string_view method, std::string_view path, std::string_view nonce);

// The context of the answer with this status to the request of request_context.
std::string answer_context(std::uint16_t status, std::string_view request_context);

// The sealing state of one direction of one WebSocket stream. Frames are numbered from 1; the
// number advances before each seal or open is tried, so a frame that fails still uses up its
// number. Owned by one connection task; not thread-safe.
class Frames {
public:
    // server_direction picks the server's direction word (frames the server sends), else the
    // client's. counter is the number of the last frame already used: 0 for a new stream.
    Frames(ByteView secret, std::string_view stream_id, bool server_direction,
           std::uint64_t counter = 0);
    // A copy would seal or accept a frame number twice.
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;
    Frames(Frames&&) noexcept = default;
    Frames& operator=(Frames&&) noexcept = default;

    std::optional<Bytes> encode(ByteView plaintext);
    std::optional<MutableBytes> decode(MutableBytes frame);

    // Number of the last frame sealed or opened.
    std::uint64_t counter() const { return counter_; }

private:
    // The context of the next frame, or nothing once the counter is exhausted.
    std::optional<std::string> next_context();

    SecretBytes secret_;
    std::string prefix_;
    std::uint64_t counter_;
};

// True when url is a plain server address fit to carry credentials: it has a host, and no user
// name, password, query (even an empty one) or fragment (even an empty one). Scheme and path are
// not looked at.
bool authenticated_url(const Url& url);

// True when url's host is this machine by its text alone: "localhost" in any letter case,
// 127.0.0.0/8, ::1, or a host text that reads as one of those addresses. No name lookup.
bool loopback(const Url& url);

// The home folder: $HOME when set and not empty, else the password database's entry.
std::optional<std::string> home_folder();

// Where a local server's self-signed certificate for port is expected:
// <home>/.qz-dev/tls/localhost-<port>.der. Nothing without a home folder. Builds the path only.
std::optional<std::filesystem::path> local_certificate(std::uint16_t port,
                                                       const std::optional<std::string>& home);
std::optional<std::filesystem::path> local_certificate(std::uint16_t port);

} // namespace qz::protocol::transport
