/*
 * Converts the relay size setting from MiB to bytes in 64 bits, giving nothing for zero.
 */
#include "qz/protocol/api_responses.hpp"

namespace qz::protocol::api {

std::optional<std::uint64_t> relay_limit_bytes(const ClientConfig& config) {
    if (config.p2p_relay_max_mb == 0)
        return std::nullopt;
    return std::uint64_t{config.p2p_relay_max_mb} * 1024 * 1024;
}

} // namespace qz::protocol::api
