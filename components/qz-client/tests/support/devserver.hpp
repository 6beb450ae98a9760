#pragma once
// The dev server for one test: started with tools/devserver/bin/start-for-test on a free port
// and a temporary HOME (the process's HOME is pointed there, so the client trusts its
// certificate), driven through its control API, stopped when the object goes.

#include "qz/protocol/json/value.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qz::client::test {

class DevServer {
public:
    // Whether `node` is on PATH; the server cannot run without it.
    static bool available();
    // Starts a server; throws std::runtime_error when it does not come up.
    static std::unique_ptr<DevServer> start();
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    unsigned port() const { return port_; }
    const std::string& home() const { return home_; }
    const std::string& certificate() const { return cert_; }
    std::string base_url() const;    // "https://localhost:<port>"
    std::string gateway_url() const; // "wss://localhost:<port>/api/v1/gateway"

    // Signs in over HTTPS and returns the access token; throws on failure.
    std::string sign_in(std::string_view login, std::string_view password);

    // Control API calls; the answer's JSON (null for an empty answer). Throw on a non-2xx answer.
    qz::protocol::json::Value control_get(std::string_view path);
    qz::protocol::json::Value control_post(std::string_view path, std::string_view body_json);

private:
    DevServer() = default;
    struct Http;
    pid_t pid_ = -1;
    unsigned port_ = 0;
    std::string control_, home_, cert_;
    std::unique_ptr<Http> http_;
};

} // namespace qz::client::test
