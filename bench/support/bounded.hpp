#pragma once
// Bounded waits for the benchmarks: an answer that never comes ends its case with a reason
// (SkipWithError) instead of hanging the run.

#include <chrono>
#include <future>
#include <optional>

namespace qz::bench {

// A round trip's deadline: far above any figure a benchmark measures, so only a fault reaches it.
inline constexpr std::chrono::seconds kAnswerDeadline{30};

// The future's value once it is ready within `deadline`, or nothing.
template <class T>
std::optional<T> get_within(std::future<T>& f,
                            std::chrono::milliseconds deadline = kAnswerDeadline) {
    if (f.wait_for(deadline) != std::future_status::ready)
        return std::nullopt;
    return f.get();
}

// Whether the future became ready within `deadline` (its exception, if any, is thrown).
inline bool ready_within(std::future<void>& f,
                         std::chrono::milliseconds deadline = kAnswerDeadline) {
    if (f.wait_for(deadline) != std::future_status::ready)
        return false;
    f.get();
    return true;
}

} // namespace qz::bench
