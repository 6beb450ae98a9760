#pragma once
// A loopback HTTPS/1.1 server on a port of its own choosing, for tests and benchmarks. Every
// request is recorded (head, body size and SHA-256; the body itself when small) and answered
// by the route the test gives.

#include "support/test_certs.hpp"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::client::test {

struct Recorded {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::uint64_t body_size = 0;
    std::string body; // kept only up to kKeptBody bytes
    std::array<std::uint8_t, 32> sha256{};

    static constexpr std::uint64_t kKeptBody = 1 << 20;
    std::optional<std::string> header(std::string_view name) const;
};

struct Reply {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Instead of `body`: this many bytes of `pattern_byte`.
    std::uint64_t generated = 0;
    // Send the head and this many body bytes, then nothing more (the connection stays open).
    std::optional<std::uint64_t> stall_after;
    // Never answer; the connection stays open until the client goes away.
    bool hold = false;
    // No content length: the body ends when the server closes the connection.
    bool close_delimited = false;

    static Reply text(std::string body, unsigned status = 200) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static Reply pattern(std::uint64_t size, std::optional<std::uint64_t> stall_after = std::nullopt) {
        Reply r;
        r.generated = size;
        r.stall_after = stall_after;
        return r;
    }
    static Reply held() {
        Reply r;
        r.hold = true;
        return r;
    }
    Reply& with(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

// The generated body: byte i of it.
inline std::uint8_t pattern_byte(std::uint64_t i) { return static_cast<std::uint8_t>(i % 251); }
std::array<std::uint8_t, 32> pattern_sha256(std::uint64_t size);
std::array<std::uint8_t, 32> sha256(std::string_view data);

class HttpsServer {
public:
    using Route = std::function<Reply(const Recorded&)>;
    // Listens on 127.0.0.1 (or ::1) port 0 with the given certificate (PEM chain and key).
    HttpsServer(const Issued& certificate, Route route, bool ipv6 = false);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(std::string_view path = "/", std::string_view host = "127.0.0.1") const;
    std::vector<Recorded> requests() const;
    // Waits until at least n requests have arrived; false at the deadline.
    bool wait_for(std::size_t n, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    // Connections accepted so far (reuse shows as fewer connections than requests).
    std::size_t connections() const;

    void record(Recorded r);
    const Route& route() const { return route_; }
    void count_connection();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Route route_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<Recorded> requests_;
    std::size_t connections_ = 0;
};

} // namespace qz::client::test
