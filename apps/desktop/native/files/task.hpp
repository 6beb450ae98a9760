#pragma once
// A task on the shared runtime that can be aborted from any thread, and whose outcome one
// awaiter collects: the body's value, or nothing when it was aborted before it finished.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace qz::desktop::files {

// Copies share one task. Aborting a finished task does nothing.
class AbortHandle {
public:
    AbortHandle() = default;
    void abort() const;

private:
    template <class T> friend class Task;
    struct State {
        explicit State(boost::asio::any_io_executor ex) : strand(boost::asio::make_strand(ex)) {}
        boost::asio::strand<boost::asio::any_io_executor> strand;
        // Touched on the strand only.
        boost::asio::cancellation_signal signal;
        bool finished = false;
        bool aborted = false;
    };
    explicit AbortHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

template <class T> class Task {
public:
    // Starts `body` at once on the executor.
    static Task spawn(boost::asio::any_io_executor ex, boost::asio::awaitable<T> body) {
        auto state = std::make_shared<AbortHandle::State>(ex);
        auto done = std::make_shared<Channel>(ex, 1);
        boost::asio::co_spawn(
            state->strand, std::move(body),
            boost::asio::bind_cancellation_slot(
                state->signal.slot(), [state, done](std::exception_ptr e, T value) {
                    // Runs on the strand. An aborted body ended without a result, whatever
                    // its last wait gave back.
                    state->finished = true;
                    const bool none = e || state->aborted;
                    done->try_send(boost::system::error_code(),
                                   none ? std::optional<T>() : std::optional<T>(std::move(value)));
                }));
        return Task(AbortHandle(std::move(state)), std::move(done));
    }

    const AbortHandle& handle() const { return handle_; }

    // The outcome; nothing when the task was aborted. Await once.
    boost::asio::awaitable<std::optional<T>> join() {
        auto got = co_await done_->async_receive(boost::asio::use_awaitable);
        co_return got;
    }

private:
    using Channel =
        boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::optional<T>)>;
    Task(AbortHandle h, std::shared_ptr<Channel> c) : handle_(std::move(h)), done_(std::move(c)) {}
    AbortHandle handle_;
    std::shared_ptr<Channel> done_;
};

inline void AbortHandle::abort() const {
    if (!state_)
        return;
    boost::asio::post(state_->strand, [s = state_] {
        if (s->finished)
            return;
        s->aborted = true;
        s->signal.emit(boost::asio::cancellation_type::all);
    });
}

// Inside a task's body: whether it has been aborted (its result will be dropped).
inline boost::asio::awaitable<bool> aborted() {
    auto state = co_await boost::asio::this_coro::cancellation_state;
    co_return state.cancelled() != boost::asio::cancellation_type::none;
}

} // namespace qz::desktop::files
