// Transfers through the server on loopback, each beside a plain path of the same bytes in the
// same run:
//   - 256 MiB over the relay link of one transfer (two peers through the dev server's relay
//     socket), beside a TLS WebSocket echo that moves the same messages through the same
//     client stack and the same kind of server (bench/support/ws_echo.mjs);
//   - a 256 MiB offer fetched with "p2p_cloud_receive" between two doors (the owner's door
//     uploads it, the receiver's downloads it), beside "upload_picked" plus
//     "download_attachment" of the same file between the same doors.
// Every side runs in a process of its own (this program again for the links, `qz-probe
// desktop` for the doors), so the growth of the peak resident set is counted per side.
// QZ_BENCH_RELAY_MIB shrinks the 256 MiB for a quick check. Skipped without node.
#include "detail/gateway_socket.hpp"
#include "qz/client/api.hpp"
#include "qz/client/p2p/p2p_relay.hpp"
#include "qz/client/runtime.hpp"
#include "qz/client/transport.hpp"
#include "qz/protocol/json/value.hpp"
#include "qz/protocol/url.hpp"
#include "qz/protocol/uuid.hpp"
#include "support/devserver.hpp"

#include <benchmark/benchmark.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace json = qz::protocol::json;
namespace p2p = qz::client::p2p;
using namespace boost::asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;

// File bytes per relay data frame, and what sealing adds to each (kind byte and tag): the echo
// sends messages of the sealed size so that both move the same bytes on the wire.
constexpr std::size_t kChunk = 65536;
constexpr std::size_t kSealing = 17;
constexpr auto kToken = asio::as_tuple(asio::use_awaitable);

std::uint64_t body_bytes() {
    static const std::uint64_t bytes = [] {
        const char* mib = std::getenv("QZ_BENCH_RELAY_MIB");
        const std::uint64_t n = mib != nullptr ? std::strtoull(mib, nullptr, 10) : 0;
        return (n > 0 ? n : 256) << 20;
    }();
    return bytes;
}

// ---- Memory of one process ----------------------------------------------------------------

// A "VmRSS"/"VmHWM" line of /proc/<pid>/status in KiB, or -1.
long status_kib(const std::string& pid, std::string_view field) {
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

// Starts a fresh peak for a process (Linux: "5" into clear_refs sets VmHWM to VmRSS) and
// remembers the resident set at that moment; growth_kib() is the peak since then above it.
class PeakMark {
public:
    explicit PeakMark(std::string pid) : pid_(std::move(pid)) {
        std::ofstream("/proc/" + pid_ + "/clear_refs") << "5";
        base_ = status_kib(pid_, "VmRSS");
    }
    long growth_kib() const { return status_kib(pid_, "VmHWM") - base_; }

private:
    std::string pid_;
    long base_ = 0;
};

// ---- The side processes ---------------------------------------------------------------------

// What a side prints as its last line: "seconds=<s> growth_kib=<k>", or "error=<text>".
struct SideResult {
    double seconds = 0;
    long growth_kib = 0;
    std::string error;
};

std::string side_line(Clock::time_point start, const PeakMark& peak) {
    const std::chrono::duration<double> took = Clock::now() - start;
    return "seconds=" + std::to_string(took.count()) + " growth_kib=" + std::to_string(peak.growth_kib());
}

// One side of a relay transfer: the sender writes `bytes` in frames of kChunk once the link is
// open and waits for the receiver's word that all arrived; the receiver reads them, answers,
// and stays until the sender lets go.
asio::awaitable<std::string> relay_side(p2p::RelayEndpoint endpoint, qz::protocol::Uuid transfer,
                                        std::string side, std::uint64_t bytes) {
    auto relay = co_await p2p::connect_relay(endpoint, transfer, side);
    if (!relay)
        co_return "error=" + relay.error();
    if (co_await relay->events.recv() != p2p::LinkEvent::open())
        co_return std::string("error=the link did not open");
    const PeakMark peak("self");
    const auto start = Clock::now();
    if (side == "sender") {
        p2p::Bytes chunk(kChunk);
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<std::uint8_t>((i * 131) >> 3);
        for (std::uint64_t sent = 0; sent < bytes; sent += kChunk) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, bytes - sent));
            auto put = co_await relay->link.send_bytes(std::span(chunk).first(n));
            if (!put)
                co_return "error=" + put.error();
        }
        auto ack = co_await relay->events.recv();
        if (!ack || ack->kind != p2p::LinkEvent::Kind::text)
            co_return std::string("error=no acknowledgement from the receiver");
        co_return side_line(start, peak);
    }
    std::uint64_t got = 0;
    while (got < bytes) {
        auto event = co_await relay->events.recv();
        if (!event || event->kind != p2p::LinkEvent::Kind::binary)
            co_return "error=the link ended after " + std::to_string(got) + " bytes";
        got += event->data.size();
    }
    auto line = side_line(start, peak);
    const p2p::Control ok = p2p::control::Ok{};
    if (!co_await relay->link.send_control(ok))
        co_return std::string("error=the acknowledgement did not go out");
    while (auto event = co_await relay->events.recv())
        if (event->kind == p2p::LinkEvent::Kind::closed)
            break;
    co_return line;
}

asio::awaitable<bool> write_messages(qz::client::gateway::detail::WebSocket& ws, std::uint64_t count) {
    std::vector<std::uint8_t> message(kChunk + kSealing);
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<std::uint8_t>((i * 131) >> 3);
    ws.binary(true);
    for (std::uint64_t i = 0; i < count; ++i) {
        auto [err, n] = co_await ws.async_write(asio::buffer(message), kToken);
        if (err)
            co_return false;
    }
    co_return true;
}

asio::awaitable<bool> read_messages(qz::client::gateway::detail::WebSocket& ws, std::uint64_t count) {
    boost::beast::flat_buffer buffer;
    for (std::uint64_t i = 0; i < count; ++i) {
        auto [err, n] = co_await ws.async_read(buffer, kToken);
        if (err || n != kChunk + kSealing)
            co_return false;
        buffer.consume(n);
    }
    co_return true;
}

// The echo's client: the socket of the client core (the relay link's own opening), then the
// relay's messages out and back at once, one write and one read in flight.
asio::awaitable<std::string> echo_side(std::string address, std::uint64_t bytes) {
    auto tls = qz::client::transport::connector(address);
    if (!tls)
        co_return "error=" + tls.error().display();
    auto url = qz::protocol::Url::parse(address);
    if (!url)
        co_return std::string("error=bad address");
    auto opened = co_await qz::client::gateway::detail::open(*url, *tls, {});
    if (!opened)
        co_return "error=" + opened.error().text;
    auto& ws = *opened->ws;
    const PeakMark peak("self");
    const auto start = Clock::now();
    const std::uint64_t count = (bytes + kChunk - 1) / kChunk;
    auto [wrote, read] = co_await (write_messages(ws, count) && read_messages(ws, count));
    if (!wrote || !read)
        co_return std::string("error=the echo broke off");
    auto line = side_line(start, peak);
    co_await ws.async_close(boost::beast::websocket::close_code::normal, kToken);
    co_return line;
}

// `relay_bench --relay-side <url> <authorization> <transfer id> <side> <bytes>` or
// `relay_bench --echo-side <wss address> <bytes>`: one side, its result line on stdout.
int run_side(int argc, char** argv) {
    const std::string mode = argv[1];
    qz::client::Runtime runtime(2, 1);
    auto strand = asio::make_strand(runtime.executor());
    std::future<std::string> done;
    if (mode == "--relay-side" && argc == 7) {
        auto transfer = qz::protocol::parse_uuid(argv[4]);
        if (!transfer)
            return 2;
        done = asio::co_spawn(strand,
                              relay_side({argv[2], argv[3]}, *transfer, argv[5], std::strtoull(argv[6], nullptr, 10)),
                              asio::use_future);
    } else if (mode == "--echo-side" && argc == 4) {
        done = asio::co_spawn(strand, echo_side(argv[2], std::strtoull(argv[3], nullptr, 10)), asio::use_future);
    } else {
        std::fprintf(stderr, "usage: relay_bench [--relay-side URL AUTH TRANSFER SIDE BYTES | --echo-side URL BYTES]\n");
        return 2;
    }
    const auto line = done.get();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    runtime.stop();
    return line.starts_with("error=") ? 1 : 0;
}

// ---- Child processes of the benchmark -------------------------------------------------------

struct Child {
    pid_t pid = -1;
    int out = -1; // its stdout
    int in = -1;  // its stdin, when asked for
};

// Starts `args` with stdout (and optionally stdin) on pipes and stderr on /dev/null.
Child spawn(std::vector<std::string> args, bool with_stdin = false) {
    int out[2];
    int in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || (with_stdin && pipe2(in, O_CLOEXEC) != 0))
        throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (with_stdin)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Child c;
    const int err = posix_spawnp(&c.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (with_stdin)
        close(in[0]);
    if (err != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(err));
    c.out = out[0];
    c.in = in[1];
    return c;
}

// Everything the child writes until it closes its stdout, then its exit.
std::string finish(Child& c) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(c.out, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    return text;
}

SideResult parse_side(const std::string& text) {
    SideResult r;
    if (text.starts_with("error=") || text.find("seconds=") == std::string::npos) {
        r.error = text.empty() ? std::string("the side printed nothing") : text.substr(0, text.find('\n'));
        return r;
    }
    r.seconds = std::strtod(text.c_str() + text.find("seconds=") + 8, nullptr);
    r.growth_kib = std::strtol(text.c_str() + text.find("growth_kib=") + 11, nullptr, 10);
    return r;
}

std::string self_program() { return fs::read_symlink("/proc/self/exe").string(); }

// ---- The doors ------------------------------------------------------------------------------

const json::Value* at(const json::Value& v, std::string_view key) {
    return v.is_object() ? v.find(key) : nullptr;
}
std::string text_at(const json::Value& v, std::string_view key) {
    const auto* m = at(v, key);
    return m != nullptr && m->is_string() ? m->as_string() : std::string();
}
std::string json_text(const json::Value& v) {
    std::string out;
    json::write_value(out, v);
    return out;
}

// One `qz-probe desktop` on a home of its own; every stdout line is kept and can be waited for.
class Door {
public:
    Door(const fs::path& home, const std::string& server)
        : child_(spawn({QZ_PROBE_PROGRAM, "desktop", "--home", home.string(), "--default-server", server,
                        "--deadline-ms", "20000"},
                       true)),
          reader_([this] { read_lines(); }) {}
    ~Door() {
        close(child_.in);
        int status = 0;
        waitpid(child_.pid, &status, 0);
        reader_.join();
        close(child_.out);
    }
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    std::string pid() const { return std::to_string(child_.pid); }
    std::size_t mark() {
        std::lock_guard lock(mu_);
        return lines_.size();
    }
    void send(const std::string& line) {
        const std::string l = line + "\n";
        if (write(child_.in, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
            throw std::runtime_error("the door does not take input");
    }
    std::uint64_t invoke(std::string_view name, const std::string& args) {
        const auto id = ++next_id_;
        send("{\"id\":" + std::to_string(id) + ",\"invoke\":\"" + std::string(name) + "\",\"args\":" + args + "}");
        return id;
    }
    // The first line from `from` on that `accept` takes; throws after `limit`.
    json::Value wait(const std::function<bool(const json::Value&)>& accept, std::size_t from, const std::string& what,
                     std::chrono::seconds limit = std::chrono::seconds(300)) {
        const auto end = Clock::now() + limit;
        std::unique_lock lock(mu_);
        for (std::size_t i = from;; ) {
            for (; i < lines_.size(); ++i) {
                auto doc = json::Document::parse(lines_[i]);
                if (doc && accept(doc->root()))
                    return std::move(*doc).release();
            }
            if (ended_ || (cv_.wait_until(lock, end) == std::cv_status::timeout && i == lines_.size()))
                throw std::runtime_error("no " + what + " from the door");
        }
    }
    // The answer of one call; throws when it is an error.
    json::Value call(std::string_view name, const std::string& args) {
        const auto from = mark();
        const auto id = invoke(name, args);
        auto answer = wait(
            [&](const json::Value& v) {
                const auto* n = at(v, "id");
                return n != nullptr && n->kind() == json::Value::Kind::u64 && n->as_u64() == id;
            },
            from, "answer to " + std::string(name));
        const auto* ok = at(answer, "ok");
        if (ok == nullptr)
            throw std::runtime_error(std::string(name) + " failed: " + json_text(answer));
        return *ok;
    }
    // The transfer event of `transfer` with `kind` ("completed" ends the wait; a "failed" or
    // "cancelled" throws).
    void wait_transfer_end(const std::string& transfer, std::size_t from) {
        auto end = wait(
            [&](const json::Value& v) {
                if (text_at(v, "event") != "transfer://event" || !at(v, "payload"))
                    return false;
                const auto& p = *at(v, "payload");
                const auto kind = text_at(p, "kind");
                return text_at(p, "id") == transfer && (kind == "completed" || kind == "failed" || kind == "cancelled");
            },
            from, "end of transfer " + transfer);
        if (text_at(*at(end, "payload"), "kind") != "completed")
            throw std::runtime_error("the transfer ended " + json_text(end));
    }

private:
    void read_lines() {
        std::string partial;
        char buf[65536];
        for (ssize_t n; (n = read(child_.out, buf, sizeof buf)) > 0;) {
            partial.append(buf, static_cast<std::size_t>(n));
            std::lock_guard lock(mu_);
            for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
                lines_.push_back(partial.substr(0, nl));
            cv_.notify_all();
        }
        std::lock_guard lock(mu_);
        ended_ = true;
        cv_.notify_all();
    }

    Child child_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    bool ended_ = false;
    std::uint64_t next_id_ = 0;
    std::thread reader_;
};

// A signed-in door and what the benchmark needs of it.
struct Peer {
    std::unique_ptr<Door> door;
    fs::path home;
    std::string user;
    std::string dm; // its direct conversation with the other peer (the seed has admin-jiwoo)

    Peer(const qz::client::test::DevServer& server, const fs::path& dir, const std::string& name,
         const std::string& login, const std::string& password)
        : home(dir / name) {
        fs::create_directories(home);
        fs::create_directory_symlink(fs::path(server.home()) / ".qz-dev", home / ".qz-dev");
        door = std::make_unique<Door>(home, server.base_url());
        const auto from = door->mark();
        auto signed_in = door->call("login", R"({"serverUrl":")" + server.base_url() + R"(/","login":")" + login +
                                                 R"(","password":")" + password +
                                                 R"(","autoLogin":true,"visibility":{"__channel":1}})");
        const auto* me = at(signed_in, "me");
        const auto* account = me != nullptr ? at(*me, "user") : nullptr;
        if (account == nullptr)
            throw std::runtime_error("login answered " + json_text(signed_in));
        user = text_at(*account, "id");
        auto ready = door->wait(
            [](const json::Value& v) {
                return text_at(v, "event") == "gateway://event" && at(v, "payload") &&
                       text_at(*at(v, "payload"), "t") == "ready";
            },
            from, "ready event", std::chrono::seconds(30));
        for (const auto& c : at(*at(*at(ready, "payload"), "d"), "channels")->as_array())
            if (text_at(c, "kind") == "dm")
                dm = text_at(c, "id");
    }

    // A picked file's token.
    std::string pick(const fs::path& file) {
        door->send(R"({"fake":"dialog","pick":[")" + file.string() + R"("]})");
        auto picked = door->call("pick_files", "{}");
        return text_at(picked.as_array().at(0), "token");
    }
};

// ---- The shared world -----------------------------------------------------------------------

struct World {
    std::unique_ptr<qz::client::test::DevServer> server;
    fs::path dir = fs::temp_directory_path() / ("qz-relay-bench-" + std::to_string(::getpid()));
    qz::client::Runtime runtime{1, 1};
    p2p::RelayEndpoint endpoint;
    Child echo;
    std::string echo_url;
    // Results of the plain paths, for the ratios of the ones through the relay.
    double echo_bytes_per_second = 0;
    double plain_seconds = 0;

    World() {
        if (std::getenv("QZ_SOURCE_DIR") == nullptr)
            setenv("QZ_SOURCE_DIR", QZ_SOURCE_DIR, 1);
        server = qz::client::test::DevServer::start();
        fs::create_directories(dir);
        server->control_post("/client-config", R"({"max_upload_bytes":)" + std::to_string(2 * body_bytes() + (1 << 20)) + "}");
        auto api = qz::client::ApiClient::create(runtime.executor(), server->base_url(),
                                                 server->sign_in("admin", "kelvo-admin"));
        if (!api)
            throw std::runtime_error(api.error().display());
        endpoint = *api->relay_endpoint();
        // The echo publishes its certificate in the server's home, which this process (and
        // every side it starts) already trusts.
        echo = spawn({"node", std::string(QZ_SOURCE_DIR) + "/bench/support/ws_echo.mjs", server->home()});
        std::string line;
        char c = 0;
        while (read(echo.out, &c, 1) == 1 && c != '\n')
            line += c;
        if (!line.starts_with("port="))
            throw std::runtime_error("the echo server did not start");
        echo_url = "wss://localhost:" + line.substr(5) + "/";
    }
    ~World() {
        kill(echo.pid, SIGTERM);
        finish(echo);
        doors.clear();
        fs::remove_all(dir);
    }

    // The doors, started on first use.
    std::map<std::string, std::unique_ptr<Peer>> doors;
    fs::path file;
    Peer& peer(const std::string& name, const std::string& login, const std::string& password) {
        auto& p = doors[name];
        if (!p)
            p = std::make_unique<Peer>(*server, dir, name, login, password);
        return *p;
    }
    Peer& owner() { return peer("owner", "admin", "kelvo-admin"); }
    Peer& receiver() { return peer("receiver", "jiwoo", "kelvo-demo"); }
    const fs::path& big_file() {
        if (file.empty()) {
            file = dir / "big.bin";
            std::ofstream out(file, std::ios::binary);
            std::vector<char> block(1 << 20);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 131) >> 3);
            for (std::uint64_t i = 0; i < body_bytes() / block.size(); ++i)
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        return file;
    }
};

// The world, or none with the reason in `why`.
World* world(std::string& why) {
    static std::string failed;
    static std::unique_ptr<World> w;
    if (!w && failed.empty()) {
        if (!qz::client::test::DevServer::available())
            failed = "node is not available";
        else
            try {
                w = std::make_unique<World>();
            } catch (const std::exception& e) {
                failed = e.what();
            }
    }
    why = failed;
    return w.get();
}

void per_side(benchmark::State& state, const char* name, long kib) {
    state.counters[name] = static_cast<double>(kib) / 1024.0;
}

// Mean seconds per iteration of a door path's two halves: up to the attachment on the server
// ("upload_picked" answered, or the relay request "ready"), and from there to the completed
// download.
void split(benchmark::State& state, double upload, double total) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["upload_s"] = upload / n;
    state.counters["download_s"] = (total - upload) / n;
}

// ---- The benchmarks -------------------------------------------------------------------------

void BM_TlsWebSocketEcho(benchmark::State& state) {
    std::string why;
    auto* w = world(why);
    if (!w) {
        state.SkipWithError(why.c_str());
        return;
    }
    double seconds = 0;
    long growth = 0;
    for (auto _ : state) {
        auto side = spawn({self_program(), "--echo-side", w->echo_url, std::to_string(body_bytes())});
        const auto r = parse_side(finish(side));
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
        seconds += r.seconds;
        growth = std::max(growth, r.growth_kib);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_bytes()));
    w->echo_bytes_per_second = static_cast<double>(state.iterations() * body_bytes()) / seconds;
    per_side(state, "client_peak_rss_growth_MiB", growth);
}

void BM_RelayLink(benchmark::State& state) {
    std::string why;
    auto* w = world(why);
    if (!w) {
        state.SkipWithError(why.c_str());
        return;
    }
    double seconds = 0;
    long sender_growth = 0, receiver_growth = 0;
    for (auto _ : state) {
        const auto transfer = qz::protocol::to_string(qz::protocol::uuid_v4());
        const auto bytes = std::to_string(body_bytes());
        auto receiver = spawn({self_program(), "--relay-side", w->endpoint.url, w->endpoint.authorization,
                               transfer, "receiver", bytes});
        auto sender = spawn({self_program(), "--relay-side", w->endpoint.url, w->endpoint.authorization,
                             transfer, "sender", bytes});
        const auto s = parse_side(finish(sender));
        const auto r = parse_side(finish(receiver));
        if (!s.error.empty() || !r.error.empty()) {
            state.SkipWithError((s.error.empty() ? r.error : s.error).c_str());
            return;
        }
        // From the sender's open event to the receiver's word that the last byte arrived.
        state.SetIterationTime(s.seconds);
        seconds += s.seconds;
        sender_growth = std::max(sender_growth, s.growth_kib);
        receiver_growth = std::max(receiver_growth, r.growth_kib);
    }
    const double rate = static_cast<double>(state.iterations() * body_bytes()) / seconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_bytes()));
    if (w->echo_bytes_per_second > 0)
        state.counters["vs_echo"] = rate / w->echo_bytes_per_second;
    per_side(state, "sender_peak_rss_growth_MiB", sender_growth);
    per_side(state, "receiver_peak_rss_growth_MiB", receiver_growth);
}

// Whether a line is the door's event `name` whose payload has `key` equal to `value`.
bool event_with(const json::Value& v, std::string_view name, std::string_view key, std::string_view value) {
    return text_at(v, "event") == name && at(v, "payload") && text_at(*at(v, "payload"), key) == value;
}

void BM_PlainUploadDownload(benchmark::State& state) {
    std::string why;
    auto* w = world(why);
    if (!w) {
        state.SkipWithError(why.c_str());
        return;
    }
    double seconds = 0, upload = 0;
    long owner_growth = 0, receiver_growth = 0;
    try {
        auto& owner = w->owner();
        auto& receiver = w->receiver();
        const auto& file = w->big_file();
        for (auto _ : state) {
            const auto token = owner.pick(file);
            const PeakMark owner_peak(owner.door->pid()), receiver_peak(receiver.door->pid());
            const auto start = Clock::now();
            const auto id = owner.door->call("upload_picked", R"({"channelId":")" + owner.dm + R"(","token":")" + token + R"("})");
            const std::chrono::duration<double> up = Clock::now() - start;
            upload += up.count();
            const auto from = receiver.door->mark();
            const auto transfer = receiver.door->call(
                "download_attachment", R"({"attachment":{"id":)" + json_text(id) +
                                           R"(,"filename":"big.bin","content_type":"application/octet-stream","size":)" +
                                           std::to_string(body_bytes()) + "}}");
            receiver.door->wait_transfer_end(transfer.is_string() ? transfer.as_string() : json_text(transfer), from);
            const std::chrono::duration<double> took = Clock::now() - start;
            state.SetIterationTime(took.count());
            seconds += took.count();
            owner_growth = std::max(owner_growth, owner_peak.growth_kib());
            receiver_growth = std::max(receiver_growth, receiver_peak.growth_kib());
            fs::remove_all(receiver.home / "Downloads");
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    w->plain_seconds = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_bytes()));
    split(state, upload, seconds);
    per_side(state, "owner_peak_rss_growth_MiB", owner_growth);
    per_side(state, "receiver_peak_rss_growth_MiB", receiver_growth);
}

void BM_CloudReceive(benchmark::State& state) {
    std::string why;
    auto* w = world(why);
    if (!w) {
        state.SkipWithError(why.c_str());
        return;
    }
    double seconds = 0, upload = 0;
    long owner_growth = 0, receiver_growth = 0;
    try {
        auto& owner = w->owner();
        auto& receiver = w->receiver();
        const auto& file = w->big_file();
        for (auto _ : state) {
            // A new offer each time: a finished relay upload withdraws the offer.
            const auto token = owner.pick(file);
            const auto sent = owner.door->call("send_files", R"({"channelId":")" + owner.dm + R"(","tokens":[")" + token +
                                                                 R"("],"mode":"p2p","content":""})");
            const auto& offer = at(sent, "p2p_files")->as_array().at(0);
            const auto offer_id = text_at(offer, "offer_id");
            const PeakMark owner_peak(owner.door->pid()), receiver_peak(receiver.door->pid());
            const auto start = Clock::now();
            const auto from = receiver.door->mark();
            receiver.door->call("p2p_cloud_receive", R"({"ownerId":")" + owner.user + R"(","file":)" + json_text(offer) + "}");
            auto end = receiver.door->wait(
                [&](const json::Value& v) {
                    if (!event_with(v, "cloud://event", "offer_id", offer_id))
                        return false;
                    const auto kind = text_at(*at(v, "payload"), "kind");
                    return kind == "ready" || kind == "failed" || kind == "cancelled";
                },
                from, "end of the relay request");
            const auto attachment = text_at(*at(end, "payload"), "attachment_id");
            if (attachment.empty())
                throw std::runtime_error("the relay request ended " + json_text(end));
            const std::chrono::duration<double> up = Clock::now() - start;
            upload += up.count();
            auto started = receiver.door->wait(
                [&](const json::Value& v) {
                    return event_with(v, "transfer://event", "file_id", attachment) &&
                           text_at(*at(v, "payload"), "kind") == "started";
                },
                from, "start of the download");
            receiver.door->wait_transfer_end(text_at(*at(started, "payload"), "id"), from);
            const std::chrono::duration<double> took = Clock::now() - start;
            state.SetIterationTime(took.count());
            seconds += took.count();
            owner_growth = std::max(owner_growth, owner_peak.growth_kib());
            receiver_growth = std::max(receiver_growth, receiver_peak.growth_kib());
            fs::remove_all(receiver.home / "Downloads");
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_bytes()));
    if (w->plain_seconds > 0)
        state.counters["vs_plain"] = seconds / static_cast<double>(state.iterations()) / w->plain_seconds;
    split(state, upload, seconds);
    per_side(state, "owner_peak_rss_growth_MiB", owner_growth);
    per_side(state, "receiver_peak_rss_growth_MiB", receiver_growth);
}

// The plain paths run first: the relayed ones report their ratio to them.
BENCHMARK(BM_TlsWebSocketEcho)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayLink)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUploadDownload)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudReceive)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]).starts_with("--") && std::string_view(argv[1]).ends_with("-side"))
        return run_side(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
