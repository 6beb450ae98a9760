#pragma once
// The dev server for one test suite: started with tools/devserver/bin/start-for-test on a free
// port and a temporary HOME (this process's HOME is pointed there, so clients trust its
// certificate), driven through its control API, stopped when the object goes.

#include "qz/client/http.hpp"
#include "qz/client/runtime.hpp"
#include "qz/protocol/json/value.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qz::client::test {

class LiveServer {
public:
    // Whether node and the server's packages are there; tests skip without them.
    static bool available();
    // Starts a server; throws std::runtime_error when it does not come up.
    static std::unique_ptr<LiveServer> start();
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    unsigned port() const { return port_; }
    const std::string& home() const { return home_; }
    std::string base_url() const; // "https://localhost:<port>"

    // Signs in (unsealed) and returns the access token; throws on failure.
    std::string sign_in(std::string_view login, std::string_view password);

    // Control API calls: the answer's JSON (null for an empty one); throw on a non-2xx answer.
    protocol::json::Value control_get(std::string_view path);
    protocol::json::Value control_post(std::string_view path, std::string_view body_json);

private:
    LiveServer() = default;
    Response send(const std::shared_ptr<HttpClient>& client, Request request);

    pid_t pid_ = -1;
    unsigned port_ = 0;
    std::string control_, home_;
    std::unique_ptr<Runtime> runtime_;
    std::shared_ptr<HttpClient> control_client_, api_client_;
};

} // namespace qz::client::test
