#pragma once
// The offers file: the peer-to-peer engine's shared set of one user, kept between sessions in
// the configuration folder as "p2p_offers_<user id as 32 hex digits>.json".

#include "qz/client/p2p.hpp"
#include "qz/protocol/uuid.hpp"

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

} // namespace qz::desktop::files
