#pragma once
// The offers file: the peer-to-peer engine's shared set of one user, kept between sessions in
// the configuration folder as "p2p_offers_<user id as 32 hex digits>.json".

#include "qz/client/p2p/p2p.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::files {

std::optional<std::filesystem::path> offers_file(const AppHandle& app, const protocol::Uuid& user);
// Rewrites the file from the engine's shared set now; failures are logged, never reported.
void persist_offers(const AppHandle& app, const protocol::Uuid& user,
                    const client::p2p::P2pEngine& engine);

// What the system says of an offer's source file, links followed; nothing when it cannot tell.
struct SourceStat {
    bool regular = false;
    std::uint64_t size = 0;
    client::p2p::SystemTime modified;
};
std::optional<SourceStat> stat_source(const std::filesystem::path& path);

// The shared file is still the one that was shared: a regular file of the shared length and
// modification time, to the nanosecond. False for an entry without an upload target.
bool source_unchanged(const client::p2p::SharedFile& file);

} // namespace qz::desktop::files
