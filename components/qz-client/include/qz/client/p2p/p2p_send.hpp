#pragma once
// The sending side of a peer-to-peer transfer: the task the engine starts for an admitted
// request. It checks that the shared file is still the one offered, reports the transfer as
// started, picks the route from the settings (direct data channel, the server relay, or direct
// with the relay as fallback), streams the file with its SHA-256 and ends with one outcome.
//
//     TransferTasks tasks;
//     p2p::SendOptions send;
//     send.blocking = rt.blocking_executor();
//     tasks.send = p2p::sending_task(std::move(send));
//     P2pEngine engine(rt.executor(), P2pConfig{}, on_signal, on_event, tasks);
//
// Per transfer three tasks run: the sending task, the writer (from link open to its report)
// and, on a data channel, the pump. The writer meets the sending task only through an atomic
// byte counter and its one report.

#include "qz/client/p2p/p2p.hpp"
#include "qz/client/p2p/p2p_link.hpp"
#include "qz/client/p2p/p2p_offers.hpp"
#include "qz/client/p2p/p2p_session.hpp"
#include "qz/client/p2p/rtc.hpp"

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qz::client::p2p {

// File bytes per data-channel message: larger messages do not pass every stack.
inline constexpr std::size_t kDirectChunkSize = 16384;
// File bytes per relay data frame, the relay's frame limit.
inline constexpr std::size_t kRelayChunkSize = 65536;
// Buffer of the file reader, so that small chunks do not mean small reads.
inline constexpr std::size_t kFileReadBuffer = 262144;

// The time limits of one send. Tests shorten them; the program keeps the defaults.
struct SendLimits {
    std::chrono::milliseconds tick{200};            // bounds the delay of every time-out check
    std::chrono::milliseconds link_wait{30000};     // link open without fallback, and the relay's
    std::chrono::milliseconds fallback_extra{4000}; // added to direct_timeout with fallback
    std::chrono::milliseconds lost_grace{1000};     // link lost while sending, no fallback
    std::chrono::milliseconds lost_grace_fallback{4000}; // the same, fallback allowed
    std::chrono::milliseconds stall{60000};              // no progress while sending
    // On a data channel, file bytes sent beyond the receiver's last "progress": the stack
    // buffers whatever its peer has not read, so a receiver that stops reading stops the
    // sender here. Several progress intervals of a fast link fit in it.
    std::uint64_t unacked_window = 32u << 20;
};

// The writer's window on a data channel: it hands a chunk over only while fewer than `limit`
// bytes are unconfirmed. Thread-safe: the sending task advances it, the writer waits on it.
class SendWindow {
public:
    SendWindow(const boost::asio::any_io_executor& ex, std::uint64_t limit);
    // The receiver has confirmed `bytes`; a smaller count than before changes nothing.
    void acknowledge(std::uint64_t bytes);
    // Returns once `sent` bytes leave room for another chunk; false when cancelled.
    boost::asio::awaitable<bool> room_after(std::uint64_t sent);

private:
    std::uint64_t limit_;
    std::atomic<std::uint64_t> acked_{0};
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> moved_;
};

enum class RoutePlan { direct_only, direct_then_relay, relay_only };

// The route for a file of `size` bytes under `config`.
RoutePlan route_plan(const P2pConfig& config, std::uint64_t size);

// How the writer ended.
struct WriteResult {
    enum class Kind { finished, link_failure, local_failure };
    Kind kind = Kind::finished;
    std::string message; // failures: the text shown to the user
    bool operator==(const WriteResult&) const = default;
};

// Sends "header", the file in chunks of `chunk_size` bytes and "done" with the digest over
// `link`, storing the bytes handed over so far into `sent` after each chunk, and waiting for
// room in `window` when there is one. Fails locally when the file cannot be opened or read, or
// holds more or fewer than `size` bytes.
boost::asio::awaitable<WriteResult> write_file(std::filesystem::path path, std::string filename,
                                               std::uint64_t size, Link link,
                                               std::size_t chunk_size,
                                               std::shared_ptr<std::atomic<std::uint64_t>> sent,
                                               std::shared_ptr<SendWindow> window = nullptr);

// The events of a data channel as a link's events, fed by a task on `executor` that ends and
// lets go of the channel when the returned receiver is dropped or the channel's events end.
LinkRx pump(const boost::asio::any_io_executor& executor,
            std::shared_ptr<rtc::DataChannel> channel);

struct SendOptions {
    // Where the file's metadata is read; none: on the engine's executor.
    std::optional<boost::asio::any_io_executor> blocking;
    PcFactory make_pc = default_pc_factory();
    SendLimits limits;
};

// One sending transfer from start to end: finishes it through `engine->finish`, or, when the
// file check fails, answers "reject" "unavailable" and removes its entry without any event.
boost::asio::awaitable<void> handle_request(std::shared_ptr<Inner> engine, Uuid transfer_id,
                                            Uuid peer, Uuid offer_id, SharedFile file,
                                            SessionRx messages, SendOptions options = {});

// The engine's send starter: runs `handle_request` detached on the engine's executor.
TransferTasks::Send sending_task(SendOptions options = {});

} // namespace qz::client::p2p
