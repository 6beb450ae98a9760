// The API client: one REST call against a server, and the server address check.
#include "probe.hpp"
#include "qz/client/api.hpp"
#include "qz/client/runtime.hpp"
#include "qz/protocol/json/value.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <iostream>
#include <optional>

namespace qz::probe {
namespace {

namespace json = qz::protocol::json;
using qz::client::ApiClient;
using qz::client::Runtime;

// Starts the coroutine on the runtime's executor and blocks the calling thread until the future is
// ready, so other threads must be driving that executor. An exception that leaves the coroutine is
// thrown again by get().
template <class T> T run(Runtime& rt, boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(rt.executor(), std::move(task), boost::asio::use_future).get();
}

// Written by length and not as a C string, so zero bytes in a body come through.
void print_bytes(const std::vector<std::uint8_t>& bytes) {
    std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
    std::cout << '\n';
}

// Drops the parser's message: the caller answers bad JSON with the usage text.
std::optional<json::Value> json_arg(std::string_view text) {
    auto v = json::from_bytes<json::Value>(text);
    if (!v)
        return std::nullopt;
    return std::move(*v);
}

const Registrar api_cmd{
    "api",
    "--server URL [--token T] <METHOD> <path> [--query JSON] [--body JSON] — one REST call, sealed "
    "with a token and unsealed without; prints the answer's (opened) body",
    [](Args args) {
        std::string server, token;
        std::optional<json::Value> query, body;
        std::vector<std::string_view> rest;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string_view a = args[i];
            // An option in last place has no value and falls through to rest. With GET /x --token,
            // rest then holds three entries and the count check below ends in usage.
            const bool has_value = i + 1 < args.size();
            if (a == "--server" && has_value)
                server = args[++i];
            else if (a == "--token" && has_value)
                token = args[++i];
            else if ((a == "--query" || a == "--body") && has_value) {
                // Parsed while the arguments are read, so bad JSON ends the command before any
                // runtime is started.
                auto v = json_arg(args[++i]);
                if (!v)
                    return usage("api");
                (a == "--query" ? query : body) = std::move(v);
            } else
                rest.push_back(a);
        }
        // Options may stand anywhere between the positional arguments; what remains must be the
        // method and then the path.
        if (server.empty() || rest.size() != 2)
            return usage("api");
        // Declared before api, so it is destroyed after the client that uses its executor.
        Runtime rt(2, 1);
        auto api = ApiClient::create(rt.executor(), server, token);
        if (!api)
            return fail(api.error().display());
        auto request = api->json_request(rest[0], rest[1], query, body);
        // The token picks the path: exchange yields the opened body itself, send_open an answer
        // whose body member is printed. The result types differ, hence two branches.
        if (!token.empty()) {
            auto got = run(rt, api->exchange(std::move(request)));
            if (!got)
                return fail(got.error().display());
            print_bytes(*got);
        } else {
            auto got = run(rt, api->send_open(std::move(request)));
            if (!got)
                return fail(got.error().display());
            print_bytes(got->body);
        }
        // The lambda has no declared return type, so each return must have the same type; int{}
        // makes this one match usage and fail.
        return int{kOk};
    }};

const Registrar base_cmd{"base", "<text> — prints the server address as the client keeps it",
                         [](Args args) {
                             if (args.size() != 1)
                                 return usage("base");
                             Runtime rt(1, 1);
                             // Goes through the same create call as the api command, so it shows
                             // the address that api would work with, and an address refused there
                             // ends here with the same error. The empty token is enough because no
                             // call is made.
                             auto api = ApiClient::create(rt.executor(), args[0], "");
                             if (!api)
                                 return fail(api.error().display());
                             std::cout << api->server_url() << '\n';
                             return int{kOk};
                         }};

} // namespace
} // namespace qz::probe
