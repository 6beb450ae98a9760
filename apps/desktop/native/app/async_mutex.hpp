#pragma once
// An asynchronous lock for coroutines on the shared runtime: a waiter is suspended, never
// blocks its thread, and may hold the lock across its own waits. Waiters are served in the
// order they arrived. Thread-safe.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qz::desktop {

class AsyncMutex {
public:
    // Unlocks when destroyed.
    class Guard {
    public:
        explicit Guard(AsyncMutex& m) : m_(&m) {}
        Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (m_)
                m_->unlock();
        }

    private:
        AsyncMutex* m_;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    boost::asio::awaitable<Guard> lock() {
        co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
            [this](auto handler) {
                // The waiter resumes on its own executor.
                auto ex = boost::asio::get_associated_executor(handler);
                auto h = std::make_shared<decltype(handler)>(std::move(handler));
                Waiter w{ex, [h] {
                             std::move (*h)();
                         }};
                std::unique_lock g(mutex_);
                if (!locked_) {
                    locked_ = true;
                    g.unlock();
                    boost::asio::post(w.executor, std::move(w.resume));
                    return;
                }
                waiters_.push_back(std::move(w));
            },
            boost::asio::use_awaitable);
        co_return Guard(*this);
    }

    // Without waiting: a guard when the lock was free.
    std::optional<Guard> try_lock() {
        std::lock_guard g(mutex_);
        if (locked_)
            return std::nullopt;
        locked_ = true;
        return std::optional<Guard>(std::in_place, *this);
    }

private:
    void unlock() {
        Waiter next;
        {
            std::lock_guard g(mutex_);
            if (waiters_.empty()) {
                locked_ = false;
                return;
            }
            next = std::move(waiters_.front());
            waiters_.pop_front();
        }
        // The lock passes to the next waiter directly; it resumes on its own executor.
        boost::asio::post(next.executor, std::move(next.resume));
    }

    struct Waiter {
        boost::asio::any_io_executor executor;
        std::function<void()> resume;
    };

    std::mutex mutex_;
    bool locked_ = false;
    std::deque<Waiter> waiters_;
};

// A value behind an AsyncMutex.
template <class T> class AsyncLocked {
public:
    class Access {
    public:
        Access(AsyncMutex::Guard g, T& v) : guard_(std::move(g)), value_(&v) {}
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        AsyncMutex::Guard guard_;
        T* value_;
    };

    boost::asio::awaitable<Access> lock() {
        auto g = co_await mutex_.lock();
        co_return Access(std::move(g), value_);
    }
    std::optional<Access> try_lock() {
        auto g = mutex_.try_lock();
        if (!g)
            return std::nullopt;
        return std::optional<Access>(std::in_place, std::move(*g), value_);
    }

private:
    AsyncMutex mutex_;
    T value_{};
};

} // namespace qz::desktop
