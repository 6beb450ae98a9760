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
#include "support/door.hpp"
#include "support/goals.hpp"
#include "support/peak_memory.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace p2p = qz::client::p2p;
using namespace boost::asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;
// The door driver and its helpers.
using namespace qz::bench;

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

// Generous: a stuck side ends its case instead of hanging the run (0.5 MB/s at the least).
std::chrono::milliseconds side_deadline() {
    return std::chrono::milliseconds(60'000 + body_bytes() / 500);
}

// The figures of this run for the goal lines after the table; 0 when that case did not run.
struct Figures {
    double echo_bps = 0;
    double relay_bps = 0;
    double plain_s = 0;
    double cloud_s = 0;
    long largest_growth_kib = 0; // of every side and door
};
Figures g_figures;

void note_growth(long kib) {
    g_figures.largest_growth_kib = std::max(g_figures.largest_growth_kib, kib);
}

// ---- The side processes ---------------------------------------------------------------------

// What a side prints as its last line: "seconds=<s> growth_kib=<k>", or "error=<text>".
struct SideResult {
    double seconds = 0;
    long growth_kib = 0;
    std::string error;
};

std::string side_line(Clock::time_point start, const PeakMark& peak) {
    const std::chrono::duration<double> took = Clock::now() - start;
    return "seconds=" + std::to_string(took.count()) +
           " growth_kib=" + std::to_string(peak.growth_kib());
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
    const PeakMark peak(::getpid());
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

asio::awaitable<bool> write_messages(qz::client::gateway::detail::WebSocket& ws,
                                     std::uint64_t count) {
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

asio::awaitable<bool> read_messages(qz::client::gateway::detail::WebSocket& ws,
                                    std::uint64_t count) {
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
    const PeakMark peak(::getpid());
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
        done = asio::co_spawn(
            strand,
            relay_side({argv[2], argv[3]}, *transfer, argv[5], std::strtoull(argv[6], nullptr, 10)),
            asio::use_future);
    } else if (mode == "--echo-side" && argc == 4) {
        done = asio::co_spawn(strand, echo_side(argv[2], std::strtoull(argv[3], nullptr, 10)),
                              asio::use_future);
    } else {
        std::fprintf(stderr, "usage: relay_bench [--relay-side URL AUTH TRANSFER SIDE BYTES | "
                             "--echo-side URL BYTES]\n");
        return 2;
    }
    if (done.wait_for(side_deadline()) != std::future_status::ready) {
        // The side's tasks still run: leave without unwinding them.
        std::printf("error=the side missed its deadline\n");
        std::fflush(stdout);
        std::_Exit(1);
    }
    const auto line = done.get();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    runtime.stop();
    return line.starts_with("error=") ? 1 : 0;
}

// ---- Child processes of the benchmark -------------------------------------------------------

SideResult parse_side(const std::optional<std::string>& ended) {
    SideResult r;
    if (!ended) {
        r.error = "the side did not end in time";
        return r;
    }
    const std::string& text = *ended;
    if (text.starts_with("error=") || text.find("seconds=") == std::string::npos) {
        r.error = text.empty() ? std::string("the side printed nothing")
                               : text.substr(0, text.find('\n'));
        return r;
    }
    r.seconds = std::strtod(text.c_str() + text.find("seconds=") + 8, nullptr);
    r.growth_kib = std::strtol(text.c_str() + text.find("growth_kib=") + 11, nullptr, 10);
    return r;
}

std::string self_program() {
    return fs::read_symlink("/proc/self/exe").string();
}

// ---- The shared world -----------------------------------------------------------------------

// How long one door path may take (256 MiB up and down in a debug build included).
constexpr std::chrono::seconds kDoorPathDeadline{300};

// Members in this order: the doors end before their homes go, and those before the server.
struct World {
    std::unique_ptr<qz::client::test::DevServer> server = start_dev_server();
    TempDir dir{fs::temp_directory_path() / ("qz-relay-bench-" + std::to_string(::getpid()))};
    qz::client::Runtime runtime{1, 1};
    p2p::RelayEndpoint endpoint;
    Child echo;
    std::string echo_url;
    // Results of the plain paths, for the ratios of the ones through the relay.
    double echo_bytes_per_second = 0;
    double plain_seconds = 0;

    World() {
        server->control_post("/client-config", R"({"max_upload_bytes":)" +
                                                   std::to_string(2 * body_bytes() + (1 << 20)) +
                                                   "}");
        auto api = qz::client::ApiClient::create(runtime.executor(), server->base_url(),
                                                 server->sign_in("admin", "kelvo-admin"));
        if (!api)
            throw std::runtime_error(api.error().display());
        endpoint = *api->relay_endpoint();
        // The echo publishes its certificate in the server's home, which this process (and
        // every side it starts) already trusts.
        echo = spawn(
            {"node", std::string(QZ_SOURCE_DIR) + "/bench/support/ws_echo.mjs", server->home()});
        const auto line = read_line_within(echo, std::chrono::seconds(20)).value_or(std::string());
        if (!line.starts_with("port="))
            throw std::runtime_error("the echo server did not start");
        echo_url = "wss://localhost:" + line.substr(5) + "/";
    }
    ~World() {
        kill(echo.pid, SIGTERM);
        finish(echo);
    }

    // The doors, started on first use.
    std::map<std::string, std::unique_ptr<Peer>> doors;
    fs::path file;
    Peer& peer(const std::string& name, const std::string& login, const std::string& password) {
        auto& p = doors[name];
        if (!p)
            p = std::make_unique<Peer>(*server, dir.path / name, login, password);
        return *p;
    }
    Peer& owner() { return peer("owner", "admin", "kelvo-admin"); }
    Peer& receiver() { return peer("receiver", "jiwoo", "kelvo-demo"); }
    const fs::path& big_file() {
        if (file.empty()) {
            file = dir.path / "big.bin";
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

World* world(benchmark::State& state) {
    return shared_fixture<World>(state, "");
}

void per_side(benchmark::State& state, const char* name, long kib) {
    state.counters[name] = static_cast<double>(kib) / 1024.0;
}

// One way of moving the file from the owner's door to the receiver's: what comes before the
// clock (picking, offering) runs first and gives back the timed part, which moves the file and
// returns when the attachment was on the server.
using TimedPath = std::function<Clock::time_point()>;
using DoorPath = std::function<TimedPath(Peer& owner, Peer& receiver, const fs::path& file)>;

// Runs `path` once per iteration with fresh peaks in both doors and reports the bytes, the two
// halves (up to the attachment on the server, and from there to the completed download) and
// each door's growth; the mean seconds per iteration, or 0 when the case was skipped.
double door_path(benchmark::State& state, World& w, const DoorPath& path) {
    double seconds = 0, upload = 0;
    long owner_growth = 0, receiver_growth = 0;
    try {
        auto& owner = w.owner();
        auto& receiver = w.receiver();
        const auto& file = w.big_file();
        for (auto _ : state) {
            const auto move_file = path(owner, receiver, file);
            const PeakMark owner_peak(owner.door->pid()), receiver_peak(receiver.door->pid());
            const auto start = Clock::now();
            const std::chrono::duration<double> up = move_file() - start;
            const std::chrono::duration<double> took = Clock::now() - start;
            upload += up.count();
            state.SetIterationTime(took.count());
            seconds += took.count();
            owner_growth = std::max(owner_growth, owner_peak.growth_kib());
            receiver_growth = std::max(receiver_growth, receiver_peak.growth_kib());
            fs::remove_all(receiver.home / "Downloads");
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return 0;
    }
    const auto n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_bytes()));
    state.counters["upload_s"] = upload / n;
    state.counters["download_s"] = (seconds - upload) / n;
    note_growth(owner_growth);
    note_growth(receiver_growth);
    per_side(state, "owner_peak_rss_growth_MiB", owner_growth);
    per_side(state, "receiver_peak_rss_growth_MiB", receiver_growth);
    return seconds / n;
}

// ---- The benchmarks -------------------------------------------------------------------------

void BM_TlsWebSocketEcho(benchmark::State& state) {
    auto* w = world(state);
    if (!w)
        return;
    double seconds = 0;
    long growth = 0;
    for (auto _ : state) {
        auto side =
            spawn({self_program(), "--echo-side", w->echo_url, std::to_string(body_bytes())});
        const auto r = parse_side(finish_within(side, side_deadline() + std::chrono::seconds(10)));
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
    g_figures.echo_bps = w->echo_bytes_per_second;
    note_growth(growth);
    per_side(state, "client_peak_rss_growth_MiB", growth);
}

void BM_RelayLink(benchmark::State& state) {
    auto* w = world(state);
    if (!w)
        return;
    double seconds = 0;
    long sender_growth = 0, receiver_growth = 0;
    for (auto _ : state) {
        const auto transfer = qz::protocol::to_string(qz::protocol::uuid_v4());
        const auto bytes = std::to_string(body_bytes());
        auto receiver = spawn({self_program(), "--relay-side", w->endpoint.url,
                               w->endpoint.authorization, transfer, "receiver", bytes});
        auto sender = spawn({self_program(), "--relay-side", w->endpoint.url,
                             w->endpoint.authorization, transfer, "sender", bytes});
        const auto s =
            parse_side(finish_within(sender, side_deadline() + std::chrono::seconds(10)));
        const auto r =
            parse_side(finish_within(receiver, side_deadline() + std::chrono::seconds(10)));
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
    g_figures.relay_bps = rate;
    note_growth(sender_growth);
    note_growth(receiver_growth);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_bytes()));
    if (w->echo_bytes_per_second > 0)
        state.counters["vs_echo"] = rate / w->echo_bytes_per_second;
    per_side(state, "sender_peak_rss_growth_MiB", sender_growth);
    per_side(state, "receiver_peak_rss_growth_MiB", receiver_growth);
}

// "upload_picked" into the direct conversation, then "download_attachment" of it.
TimedPath upload_then_download(Peer& owner, Peer& receiver, const fs::path& file) {
    return [&owner, &receiver, token = owner.pick(file, kDoorPathDeadline)] {
        const auto id = owner.door->call_ok("upload_picked",
                                            R"({"channelId":")" + owner.channel("dm") +
                                                R"(","token":")" + token + R"("})",
                                            kDoorPathDeadline);
        const auto uploaded = Clock::now();
        const auto from = receiver.door->mark();
        const auto transfer = receiver.door->call_ok(
            "download_attachment",
            R"({"attachment":{"id":)" + to_json(id) +
                R"(,"filename":"big.bin","content_type":"application/octet-stream","size":)" +
                std::to_string(body_bytes()) + "}}",
            kDoorPathDeadline);
        receiver.door->wait_transfer_end(transfer.is_string() ? transfer.as_string()
                                                              : to_json(transfer),
                                         kDoorPathDeadline, from);
        return uploaded;
    };
}

// A new offer each time (a finished relay upload withdraws the offer), fetched with
// "p2p_cloud_receive": the owner's door uploads it on request, the receiver's downloads it.
TimedPath cloud_receive(Peer& owner, Peer& receiver, const fs::path& file) {
    return [&owner, &receiver, offer = owner.offer(file, owner.channel("dm"), kDoorPathDeadline)] {
        const auto offer_id = text_at(offer, {"offer_id"});
        const auto from = receiver.door->mark();
        receiver.door->call_ok("p2p_cloud_receive",
                               R"({"ownerId":")" + owner.user + R"(","file":)" + to_json(offer) +
                                   "}",
                               kDoorPathDeadline);
        auto end = receiver.door->wait(
            "cloud://event",
            [&](const Json& v) {
                const auto kind = text_at(v, {"payload", "kind"});
                return is_event(v, "cloud://event", "offer_id", offer_id) &&
                       (kind == "ready" || kind == "failed" || kind == "cancelled");
            },
            "end of the relay request", kDoorPathDeadline, from);
        const auto attachment = text_at(end, {"payload", "attachment_id"});
        if (attachment.empty())
            throw std::runtime_error("the relay request ended " + to_json(end));
        const auto uploaded = Clock::now();
        auto started = receiver.door->wait(
            "transfer://event",
            [&](const Json& v) {
                return is_event(v, "transfer://event", "file_id", attachment) &&
                       text_at(v, {"payload", "kind"}) == "started";
            },
            "start of the download", kDoorPathDeadline, from);
        receiver.door->wait_transfer_end(text_at(started, {"payload", "id"}), kDoorPathDeadline,
                                         from);
        return uploaded;
    };
}

void BM_PlainUploadDownload(benchmark::State& state) {
    if (auto* w = world(state))
        g_figures.plain_s = w->plain_seconds = door_path(state, *w, upload_then_download);
}

void BM_CloudReceive(benchmark::State& state) {
    auto* w = world(state);
    if (!w)
        return;
    const double seconds = door_path(state, *w, cloud_receive);
    g_figures.cloud_s = seconds;
    if (seconds > 0 && w->plain_seconds > 0)
        state.counters["vs_plain"] = seconds / w->plain_seconds;
}

// The plain paths run first: the relayed ones report their ratio to them.
BENCHMARK(BM_TlsWebSocketEcho)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayLink)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUploadDownload)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudReceive)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Goals: the relay link near the plain echo of the same messages (it only adds the sealing and
// the pairing), the relayed transfer near an upload plus a download of the same file, and
// every side's memory bounded whatever the file's size.
constexpr double kRelayVsEchoGoal = 0.8;
constexpr double kCloudVsPlainGoal = 1.25;
constexpr double kGrowthGoalMiB = 64;

// The figures against their goals, after the table.
void print_goals() {
    const auto& f = g_figures;
    std::printf("\nrelay goals, %.0f MiB:\n", static_cast<double>(body_bytes()) / (1 << 20));
    if (f.relay_bps > 0 && f.echo_bps > 0) {
        std::printf("  relay link     %8.1f MB/s  TLS echo        %8.1f MB/s", f.relay_bps / 1e6,
                    f.echo_bps / 1e6);
        print_ratio_goal(f.relay_bps / f.echo_bps, kRelayVsEchoGoal);
    } else {
        std::printf("  relay link     not measured\n");
    }
    if (f.cloud_s > 0 && f.plain_s > 0) {
        std::printf("  cloud receive  %8.2f s     upload+download %8.2f s   ", f.cloud_s,
                    f.plain_s);
        print_ratio_goal(f.cloud_s / f.plain_s, kCloudVsPlainGoal, true);
    } else {
        std::printf("  cloud receive  not measured\n");
    }
    const double mib = static_cast<double>(f.largest_growth_kib) / 1024.0;
    std::printf("  peak growth    %8.1f MiB   the largest of every side       ", mib);
    print_below_goal(mib, kGrowthGoalMiB);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]).starts_with("--") &&
        std::string_view(argv[1]).ends_with("-side"))
        return run_side(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    print_goals();
    benchmark::Shutdown();
    return 0;
}
