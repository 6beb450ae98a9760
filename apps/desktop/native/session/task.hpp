#pragma once
// A background task that its owner can abort: it runs on a strand of the shared runtime, and
// abort() cancels it wherever it waits. Dropping the handle leaves the task running.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <exception>
#include <memory>

namespace qz::desktop::session {

class TaskHandle {
public:
    TaskHandle() = default;

    static TaskHandle spawn(const boost::asio::any_io_executor& executor,
                            boost::asio::awaitable<void> task) {
        auto state = std::make_shared<State>(boost::asio::make_strand(executor));
        boost::asio::co_spawn(state->strand, std::move(task),
                              boost::asio::bind_cancellation_slot(
                                  state->signal.slot(), [state](std::exception_ptr) {
                                      state->finished = true;
                                  }));
        TaskHandle h;
        h.state_ = std::move(state);
        return h;
    }

    // Thread-safe; the cancellation reaches the task on its strand.
    void abort() const {
        if (!state_)
            return;
        state_->aborted = true;
        boost::asio::post(state_->strand, [s = state_] {
            if (!s->finished)
                s->signal.emit(boost::asio::cancellation_type::terminal);
        });
    }
    bool aborted() const { return state_ && state_->aborted; }
    bool finished() const { return state_ && state_->finished; }

private:
    struct State {
        explicit State(boost::asio::strand<boost::asio::any_io_executor> s) : strand(std::move(s)) {}
        boost::asio::strand<boost::asio::any_io_executor> strand;
        boost::asio::cancellation_signal signal;
        std::atomic<bool> aborted{false};
        std::atomic<bool> finished{false};
    };
    std::shared_ptr<State> state_;
};

} // namespace qz::desktop::session
