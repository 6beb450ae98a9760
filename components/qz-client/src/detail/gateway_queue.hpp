#pragma once
// The gateway's frame queue: unbounded, filled from any thread without waiting, emptied by the
// one gateway task.

#include "detail/gateway_wake.hpp"
#include "qz/protocol/gateway.hpp"

#include <deque>
#include <mutex>
#include <optional>

namespace qz::client::gateway::detail {

using qz::protocol::gateway::ClientFrame;

class FrameQueue {
public:
    void push(ClientFrame frame) {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        frames_.push_back(std::move(frame));
        if (waiter_)
            std::exchange(waiter_, nullptr)->wake();
    }

    std::optional<ClientFrame> try_pop() {
        std::lock_guard lock(mutex_);
        if (frames_.empty())
            return std::nullopt;
        auto f = std::move(frames_.front());
        frames_.pop_front();
        return f;
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return frames_.empty();
    }

    // Returns once a frame is there (at once if one is). One waiter at a time.
    boost::asio::awaitable<void> wait_nonempty() {
        auto ex = co_await boost::asio::this_coro::executor;
        auto w = std::make_shared<Wakeable>(ex);
        {
            std::lock_guard lock(mutex_);
            if (!frames_.empty())
                co_return;
            waiter_ = w;
        }
        OnExit leave{[&] {
            std::lock_guard lock(mutex_);
            waiter_.reset();
        }};
        co_await wait(w);
    }

    // Drops every frame queued at this moment.
    void clear() {
        std::lock_guard lock(mutex_);
        frames_.clear();
    }

    // The task is gone: drop what is queued and everything sent from now on.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        frames_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::deque<ClientFrame> frames_;
    std::shared_ptr<Wakeable> waiter_;
    bool closed_ = false;
};

} // namespace qz::client::gateway::detail
