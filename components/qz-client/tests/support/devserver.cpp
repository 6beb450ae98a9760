#include "support/devserver.hpp"

#include "qz/client/http.hpp"
#include "qz/client/runtime.hpp"
#include "qz/protocol/json/record.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>


namespace qz::client::test {

namespace json = qz::protocol::json;

struct DevServer::Http {
    Runtime runtime{2, 1};
    std::shared_ptr<HttpClient> control;
    std::shared_ptr<HttpClient> api;

    Response send(const std::shared_ptr<HttpClient>& client, Request request) {
        auto done = boost::asio::co_spawn(runtime.executor(), client->send(std::move(request)), boost::asio::use_future);
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            throw std::runtime_error("dev server request timed out");
        auto result = done.get();
        if (!result)
            throw std::runtime_error("dev server request failed: " + result.error().display());
        return std::move(*result);
    }
};

namespace {

std::string field(const std::string& line, const std::string& key) {
    auto at = line.find(key + "=");
    if (at == std::string::npos)
        throw std::runtime_error("start-for-test printed no " + key + ": " + line);
    at += key.size() + 1;
    return line.substr(at, line.find(' ', at) - at);
}

json::Value parse_body(const Response& r) {
    if (r.status < 200 || r.status >= 300)
        throw std::runtime_error("dev server answered " + std::to_string(r.status) + ": " +
                                 std::string(r.body.begin(), r.body.end()));
    if (r.body.empty())
        return json::Value(nullptr);
    auto v = json::from_bytes<json::Value>(std::string_view(reinterpret_cast<const char*>(r.body.data()), r.body.size()));
    if (!v)
        throw std::runtime_error("dev server answer is not JSON");
    return std::move(*v);
}

} // namespace

bool DevServer::available() { return std::system("command -v node >/dev/null 2>&1") == 0; }

std::unique_ptr<DevServer> DevServer::start() {
    // CTest names the source tree; a test run by hand from it works too.
    const char* root = std::getenv("QZ_SOURCE_DIR");
    std::string script = std::string(root != nullptr ? root : ".") + "/tools/devserver/bin/start-for-test";
    if (access(script.c_str(), X_OK) != 0)
        throw std::runtime_error("no " + script + " (set QZ_SOURCE_DIR)");
    // Tests start servers side by side, and the first start may compile the server: one start
    // at a time, until its server listens.
    int lock = open((std::string(root != nullptr ? root : ".") + "/tools/devserver/package.json").c_str(), O_RDONLY | O_CLOEXEC);
    // Held only until that start's server listens or its bounded wait below gives up.
    if (lock >= 0)
        flock(lock, LOCK_EX);
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0)
                close(fd);
        }
    } unlock{lock};
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        setpgid(0, 0); // its own group, so teardown reaches node too
        execl(script.c_str(), script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::unique_ptr<DevServer> server(new DevServer());
    server->pid_ = pid;
    // The first start may compile the server: generous, but bounded.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    std::string line;
    char c = 0;
    while (c != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1 || read(out[0], &c, 1) != 1)
            break;
        if (c != '\n')
            line += c;
    }
    close(out[0]);
    if (line.empty() || c != '\n')
        throw std::runtime_error("the dev server did not start");
    server->port_ = static_cast<unsigned>(std::stoul(field(line, "port")));
    server->control_ = field(line, "control");
    server->home_ = field(line, "home");
    server->cert_ = field(line, "cert");
    setenv("HOME", server->home_.c_str(), 1);

    std::ifstream in(server->cert_, std::ios::binary);
    std::vector<std::uint8_t> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto tls = TlsConfig::from_der(der);
    if (!tls)
        throw std::runtime_error("the dev server's certificate does not read");
    server->http_ = std::make_unique<Http>();
    HttpSettings plain;
    plain.no_proxy = true;
    plain.total_timeout = std::chrono::seconds(15);
    HttpSettings secure = plain;
    secure.tls = *tls;
    auto control = HttpClient::create(server->http_->runtime.executor(), plain);
    auto api = HttpClient::create(server->http_->runtime.executor(), secure);
    if (!control || !api)
        throw std::runtime_error("no HTTP client");
    server->http_->control = *control;
    server->http_->api = *api;
    return server;
}

DevServer::~DevServer() {
    http_.reset();
    if (pid_ > 0) {
        kill(-pid_, SIGTERM);
        int status = 0;
        // A server that ignores the request is killed rather than waited for.
        for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
}

std::string DevServer::base_url() const { return "https://localhost:" + std::to_string(port_); }
std::string DevServer::gateway_url() const { return "wss://localhost:" + std::to_string(port_) + "/api/v1/gateway"; }

std::string DevServer::sign_in(std::string_view login, std::string_view password) {
    std::string body;
    json::write_value(body, json::Value(json::Object{{"login", json::Value(std::string(login))},
                                                     {"password", json::Value(std::string(password))}}));
    Request r;
    r.method = "POST";
    r.url = base_url() + "/api/v1/auth/login";
    r.headers = {{"content-type", "application/json"}};
    r.body = std::vector<std::uint8_t>(body.begin(), body.end());
    auto answer = parse_body(http_->send(http_->api, std::move(r)));
    const json::Value* token = answer.find("token");
    if (token == nullptr || !token->is_string())
        throw std::runtime_error("sign-in answered no token");
    return token->as_string();
}

json::Value DevServer::control_get(std::string_view path) {
    Request r;
    r.url = control_ + std::string(path);
    return parse_body(http_->send(http_->control, std::move(r)));
}

json::Value DevServer::control_post(std::string_view path, std::string_view body_json) {
    Request r;
    r.method = "POST";
    r.url = control_ + std::string(path);
    r.headers = {{"content-type", "application/json"}};
    r.body = std::vector<std::uint8_t>(body_json.begin(), body_json.end());
    return parse_body(http_->send(http_->control, std::move(r)));
}

} // namespace qz::client::test
