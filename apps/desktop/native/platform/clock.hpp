#pragma once
// The wall clock: the current instant in UTC. The local time zone is the process's (TZ).

#include "qz/protocol/datetime.hpp"

#include <chrono>

namespace qz::desktop::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Any thread.
    virtual protocol::DateTime now() = 0;
};

// The machine's clock.
class SystemClock final : public Clock {
public:
    protocol::DateTime now() override {
        using namespace std::chrono;
        const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
        auto secs = ns / 1'000'000'000;
        auto rest = ns % 1'000'000'000;
        if (rest < 0) {
            rest += 1'000'000'000;
            --secs;
        }
        return {secs, static_cast<std::uint32_t>(rest)};
    }
};

} // namespace qz::desktop::platform
