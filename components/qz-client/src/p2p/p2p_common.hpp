#pragma once
// What the transfer modules share inside the client core: their logger, the wake-up bell and
// the queue that can be raced.

#include "detail/module_log.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/channel_error.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <spdlog/logger.h>
#include <string>
#include <string_view>

namespace qz::client::p2p::detail {

// Logs under "qz_client::p2p".
inline spdlog::logger& log() {
    static const std::shared_ptr<spdlog::logger> logger =
        qz::client::detail::module_logger("qz_client::p2p");
    return *logger;
}

// The random source that picks among several ready sources, so that none starves.
inline std::minstd_rand& rng() {
    thread_local std::minstd_rand r{std::random_device{}()};
    return r;
}

// A user-facing text from its fixed start and the detail that follows it.
inline std::string text_of(std::string_view start, std::string_view detail = {}) {
    std::string out(start);
    out += detail;
    return out;
}

// Rings at most once until heard; the waiter looks at the state itself after each ring.
using Bell = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

// An unbounded queue with one reader that can be raced without losing items: `ready` takes
// nothing, `try_pop` takes what is there. Writers never wait.
template <class T> class Inbox {
public:
    explicit Inbox(const boost::asio::any_io_executor& ex)
        : executor_(ex), bell_(std::make_shared<Bell>(ex, 1)) {}
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // Queues the item; false (and the item dropped) once the queue is closed or dropped.
    bool push(T item) {
        {
            std::lock_guard lock(mutex_);
            if (closed_ || dropped_)
                return false;
            items_.push_back(std::move(item));
        }
        ring();
        return true;
    }
    // No more items; those queued are still read.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ring();
    }
    // The reader has gone: queued items are released and later pushes refused.
    void drop() {
        std::deque<T> gone;
        {
            std::lock_guard lock(mutex_);
            dropped_ = true;
            gone.swap(items_);
            bell_->close();
        }
    }
    std::optional<T> try_pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty())
            return std::nullopt;
        auto item = std::move(items_.front());
        items_.pop_front();
        return item;
    }
    // Closed and nothing left to read.
    bool ended() {
        std::lock_guard lock(mutex_);
        return closed_ && items_.empty();
    }
    // Returns once an item is waiting or the queue is closed or dropped. Cancellable
    // (per-operation cancellation, as `||` does): a cancelled wait throws and takes nothing.
    boost::asio::awaitable<void> ready() {
        for (;;) {
            std::shared_ptr<Bell> bell;
            {
                std::lock_guard lock(mutex_);
                if (!items_.empty() || closed_ || dropped_)
                    co_return;
                bell = bell_;
            }
            auto [ec] =
                co_await bell->async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
            if (ec == boost::asio::experimental::error::channel_cancelled ||
                ec == boost::asio::error::operation_aborted) {
                // A channel whose wait was cancelled can swallow a later ring (the reader then
                // sleeps with an item queued): the next wait is on a new one. What rang the old
                // one is in the state, looked at before that wait.
                std::lock_guard lock(mutex_);
                if (bell_ == bell && !dropped_)
                    bell_ = std::make_shared<Bell>(executor_, 1);
                throw boost::system::system_error(ec);
            }
            if (ec)
                co_return; // only drop() closes the bell
        }
    }

private:
    void ring() {
        std::shared_ptr<Bell> bell;
        {
            std::lock_guard lock(mutex_);
            bell = bell_;
        }
        (void)bell->try_send(boost::system::error_code{});
    }

    boost::asio::any_io_executor executor_;
    std::mutex mutex_;
    std::deque<T> items_;
    bool closed_ = false;
    bool dropped_ = false;
    std::shared_ptr<Bell> bell_;
};

} // namespace qz::client::p2p::detail
