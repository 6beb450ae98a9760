#include "qz/client/runtime.hpp"

#include <algorithm>

namespace qz::client {

Runtime::Runtime(unsigned threads, unsigned blocking_threads)
    : work_(io_.get_executor()), blocking_(std::max(1u, blocking_threads)) {
    if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

// Tasks still pending are dropped, not run: the io_context's destruction destroys their
// handlers, which releases whatever they own.
Runtime::~Runtime() { stop(); }

void Runtime::stop() {
    work_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
    blocking_.stop();
    blocking_.join();
}

} // namespace qz::client
