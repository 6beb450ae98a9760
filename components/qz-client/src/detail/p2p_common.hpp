#pragma once
// What the transfer modules share inside the client core: their logger and the wake-up bell.

#include "detail/module_log.hpp"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>
#include <spdlog/logger.h>

namespace qz::client::p2p::detail {

// Logs under "qz_client::p2p".
inline spdlog::logger& log() {
    static const std::shared_ptr<spdlog::logger> logger =
        qz::client::detail::module_logger("qz_client::p2p");
    return *logger;
}

// Rings at most once until heard; the waiter looks at the state itself after each ring.
using Bell = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

} // namespace qz::client::p2p::detail
