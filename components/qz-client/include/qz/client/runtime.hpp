#pragma once
// The shared asynchronous runtime: one multi-threaded io_context for every task of the client
// core, and a pool for blocking work. The desktop program and tests each create one and pass
// its executors on; nothing reaches it through a global.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <thread>
#include <vector>

namespace qz::client {

class Runtime {
public:
    // threads == 0 picks the machine's core count (at least two).
    explicit Runtime(unsigned threads = 0, unsigned blocking_threads = 4);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    boost::asio::any_io_executor executor() { return io_.get_executor(); }
    boost::asio::any_io_executor blocking_executor() { return blocking_.get_executor(); }

    // Ends every thread: no task runs afterwards, so an owner whose tasks refer to objects
    // declared after the runtime calls it before those go. Work posted later is only queued,
    // and everything pending is destroyed with the runtime. Idempotent; the destructor calls it.
    void stop();

private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    boost::asio::thread_pool blocking_;
    std::vector<std::thread> threads_;
};

} // namespace qz::client
