#pragma once
// A one-shot channel: one value from one sender to one receiver. The receiver learns whether
// the value came, the sender went away without sending, or its own wait ran out; the sender
// learns whether anybody was still there to receive.

#include "qz/protocol/result.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qz::client {

enum class RecvError {
    Closed,   // the sender was dropped without sending
    TimedOut, // the deadline passed first
};

template <class T> class OneShotSender;
template <class T> class OneShotReceiver;
template <class T> std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot();

namespace detail {
template <class T> struct OneShotState {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> value;
    bool sender_alive = true;
    bool receiver_alive = true;
};
} // namespace detail

template <class T> class OneShotSender {
public:
    OneShotSender(OneShotSender&&) noexcept = default;
    OneShotSender& operator=(OneShotSender&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OneShotSender() { close(); }

    // Delivers the value; false when the receiver is gone or a value was already sent. Never
    // waits, so it may be called under a lock.
    bool send(T value) {
        if (!state_)
            return false;
        auto state = std::move(state_);
        {
            std::lock_guard lock(state->mutex);
            state->sender_alive = false;
            if (!state->receiver_alive)
                return false;
            state->value.emplace(std::move(value));
        }
        state->ready.notify_all();
        return true;
    }

private:
    template <class U> friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_oneshot();
    explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}

    void close() {
        if (!state_)
            return;
        {
            std::lock_guard lock(state_->mutex);
            state_->sender_alive = false;
        }
        state_->ready.notify_all();
        state_.reset();
    }

    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T> class OneShotReceiver {
public:
    OneShotReceiver(OneShotReceiver&&) noexcept = default;
    OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OneShotReceiver() { close(); }

    // Waits until the value arrives, the sender is dropped, or `deadline` passes. After a
    // value or Closed the channel is spent and later calls answer Closed.
    template <class Clock, class Duration>
    Result<T, RecvError> wait_until(const std::chrono::time_point<Clock, Duration>& deadline) {
        if (!state_)
            return unexpected(RecvError::Closed);
        std::unique_lock lock(state_->mutex);
        if (!state_->ready.wait_until(lock, deadline, [&] {
                return state_->value.has_value() || !state_->sender_alive;
            }))
            return unexpected(RecvError::TimedOut);
        return take(lock);
    }

    // The value if it has already arrived; never waits.
    Result<T, RecvError> try_recv() {
        if (!state_)
            return unexpected(RecvError::Closed);
        std::unique_lock lock(state_->mutex);
        if (!state_->value && state_->sender_alive)
            return unexpected(RecvError::TimedOut);
        return take(lock);
    }

private:
    template <class U> friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_oneshot();
    explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}

    Result<T, RecvError> take(std::unique_lock<std::mutex>& lock) {
        std::optional<T> value = std::exchange(state_->value, std::nullopt);
        state_->receiver_alive = false;
        lock.unlock();
        state_.reset();
        if (!value)
            return unexpected(RecvError::Closed);
        return std::move(*value);
    }

    void close() {
        if (!state_)
            return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
    }

    std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T> std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot() {
    auto state = std::make_shared<detail::OneShotState<T>>();
    return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

} // namespace qz::client
