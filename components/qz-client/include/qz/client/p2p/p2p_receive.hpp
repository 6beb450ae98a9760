#pragma once
// The receiving side of a peer-to-peer transfer: asks the owner for the file, answers its
// WebRTC offer or follows it to the server relay (or moves there itself when the direct path
// does not come up), receives the file into its partial file, reports progress, and ends the
// transfer through `Inner::finish` with exactly one outcome. Any outcome but done deletes the
// partial file.
//
//     TransferTasks tasks;
//     tasks.receive = p2p::receiving_task(runtime.blocking_executor());
//     P2pEngine engine(runtime.executor(), config, on_signal, on_event, std::move(tasks));

#include "qz/client/p2p/p2p.hpp"
#include "qz/client/p2p/p2p_session.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qz::client::p2p {

// The time limits of one reception. Tests shorten them; the program keeps the defaults.
struct ReceiveLimits {
    std::chrono::milliseconds tick{200};          // bounds the delay of every time-out check
    std::chrono::milliseconds answer_wait{20000}; // the owner's answer to the request
    std::chrono::milliseconds header_wait{30000}; // the header, without fallback and on the relay
    std::chrono::milliseconds lost_grace{1000};   // link lost after the header
    std::chrono::milliseconds stall{60000};       // no data after the header
    std::chrono::milliseconds drain{3000};        // the link's last events read after "ok"
};

// How this reception may use the relay, decided once from the settings copy.
enum class RelayUse {
    none,     // direct only; "relay" from the owner is ignored
    fallback, // follows the owner, or moves there itself when the direct path fails
    follow,   // follows the owner only while waiting for its answer
};
RelayUse relay_use(const P2pConfig& config, std::uint64_t size);

// Why the direct path failing ends the transfer, as the user reads it.
std::string relay_explanation(const P2pConfig& config, std::uint64_t size);

// The user's text for the owner's refusal.
std::string_view reject_text(protocol::gateway::RejectReason reason);

// The receiving task of one transfer; ends through `engine->finish`. `blocking` runs the file
// work; `make_pc` builds the peer connection. Whatever ends it, a partial file is not left.
boost::asio::awaitable<void> receive_with_finalize(std::shared_ptr<Inner> engine, Uuid transfer_id,
                                                   Uuid owner, P2pFile file,
                                                   std::filesystem::path destination,
                                                   SessionRx messages, Finalize finalize,
                                                   boost::asio::any_io_executor blocking,
                                                   PcFactory make_pc, ReceiveLimits limits = {});

// The engine's receive starter: runs `receive_with_finalize` detached on its own strand of
// the engine's executor.
TransferTasks::Receive receiving_task(boost::asio::any_io_executor blocking,
                                      PcFactory make_pc = default_pc_factory(),
                                      ReceiveLimits limits = {});

} // namespace qz::client::p2p
