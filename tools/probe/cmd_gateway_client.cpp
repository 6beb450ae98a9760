// gateway: a live gateway session, each update printed as one JSON line.
#include "probe.hpp"
#include "qz/client/gateway.hpp"
#include "qz/client/runtime.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/url.hpp"

#include <charconv>
#include <iostream>
#include <mutex>
#include <thread>

namespace qz::probe {
namespace {

namespace gw = qz::client::gateway;
namespace json = qz::protocol::json;

std::string line_of(const gw::GatewayUpdate& u) {
    if (auto s = std::get_if<gw::ConnectionStatus>(&u))
        return R"({"status":)" + json::to_json(*s) + "}";
    if (auto r = std::get_if<gw::RetryInfo>(&u))
        return R"({"retry":)" + json::to_json(*r) + "}";
    return R"({"event":)" + qz::protocol::gateway::write_server_event(std::get<gw::ServerEvent>(u)) + "}";
}

// The gateway address of a server: its base with the "wss" scheme, then "/api/v1/gateway".
std::optional<std::string> gateway_url(std::string_view server) {
    auto url = qz::protocol::Url::parse(server);
    if (!url || !url->set_scheme("wss"))
        return std::nullopt;
    std::string base = url->href();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/api/v1/gateway";
}

const Registrar gateway{
    "gateway", "--server URL --token T --seconds N — prints each gateway update as one JSON line for N seconds",
    [](Args args) {
        std::string_view server, token, seconds;
        for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
            if (args[i] == "--server")
                server = args[i + 1];
            else if (args[i] == "--token")
                token = args[i + 1];
            else if (args[i] == "--seconds")
                seconds = args[i + 1];
            else
                return usage("gateway");
        }
        unsigned n = 0;
        if (args.size() % 2 != 0 || server.empty() || token.empty() ||
            std::from_chars(seconds.data(), seconds.data() + seconds.size(), n).ec != std::errc{})
            return usage("gateway");
        auto address = gateway_url(server);
        if (!address)
            return fail("invalid server address");
        qz::client::Runtime runtime(2, 1);
        std::mutex out;
        {
            auto handle = gw::spawn_gateway(runtime.executor(),
                                            {*address, "Bearer " + std::string(token), std::string(token)},
                                            [&](gw::GatewayUpdate u) {
                                                std::lock_guard lock(out);
                                                std::cout << line_of(u) << std::endl;
                                            });
            std::this_thread::sleep_for(std::chrono::seconds(n));
        }
        std::lock_guard lock(out);
        return int{kOk};
    }};

} // namespace
} // namespace qz::probe
