#pragma once
// A wake-up signal between tasks: firing wakes one waiter; with nobody waiting, one firing is
// kept and ends the next wait at once (several firings are kept as one). Thread-safe.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace qz::desktop::session {

class WakeSignal {
public:
    explicit WakeSignal(const boost::asio::any_io_executor& executor) : channel_(executor, 1) {}

    void fire() { (void)channel_.try_send(boost::system::error_code{}); }
    // Cancellable; a cancelled wait consumes nothing.
    boost::asio::awaitable<void> wait() { co_await channel_.async_receive(boost::asio::use_awaitable); }

private:
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> channel_;
};

} // namespace qz::desktop::session
