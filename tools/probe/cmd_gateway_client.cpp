// gateway: a live gateway session, each update printed as one JSON line.
#include "probe.hpp"
#include "qz/client/api.hpp"
#include "qz/client/gateway.hpp"
#include "qz/client/runtime.hpp"
#include "qz/protocol/json/record.hpp"

#include <charconv>
#include <iostream>
#include <mutex>
#include <thread>

namespace qz::probe {
namespace {

namespace gw = qz::client::gateway;
namespace json = qz::protocol::json;

// Wraps each kind of update in an object with one key, status, retry or event, so a reader can
// tell them apart by that key. The final std::get takes whatever is left to be an event and throws
// if the variant holds another type.
std::string line_of(const gw::GatewayUpdate& u) {
    if (auto s = std::get_if<gw::ConnectionStatus>(&u))
        return R"({"status":)" + json::to_json(*s) + "}";
    if (auto r = std::get_if<gw::RetryInfo>(&u))
        return R"({"retry":)" + json::to_json(*r) + "}";
    return R"({"event":)" + qz::protocol::gateway::write_server_event(std::get<gw::ServerEvent>(u)) + "}";
}

const Registrar gateway{
    "gateway", "--server URL --token T --seconds N — prints each gateway update as one JSON line for N seconds",
    [](Args args) {
        std::string_view server, token, seconds;
        // Steps over name and value pairs. A lone last argument is not visited here; the odd count
        // is refused below.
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
        // An absent --seconds leaves an empty range, for which from_chars reports an error, so all
        // three options are required.
        if (args.size() % 2 != 0 || server.empty() || token.empty() ||
            std::from_chars(seconds.data(), seconds.data() + seconds.size(), n).ec != std::errc{})
            return usage("gateway");
        qz::client::Runtime runtime(2, 1);
        auto api = qz::client::ApiClient::create(runtime.executor(), server, std::string(token));
        if (!api)
            return fail(api.error().display());
        // Declared before handle because the callback refers to it, and so it outlives handle.
        std::mutex out;
        {
            auto handle = gw::spawn_gateway(*api, [&](gw::GatewayUpdate u) {
                std::lock_guard lock(out);
                // Flushes after each line, so a program reading through a pipe sees an update when
                // it arrives.
                std::cout << line_of(u) << std::endl;
            });
            // Keeps handle alive for the requested time; it is destroyed at the end of this block.
            std::this_thread::sleep_for(std::chrono::seconds(n));
        }
        // Waits for a line that is still being written, so the command does not return in the
        // middle of it.
        std::lock_guard lock(out);
        return int{kOk};
    }};

} // namespace
} // namespace qz::probe
