#pragma once
// Seconds since the user's last keyboard or pointer input.

#include "qz/protocol/result.hpp"

#include <string>

namespace qz::desktop::platform {

class Idle {
public:
    virtual ~Idle() = default;
    // Error: the system cannot tell (the idle monitor then treats the user as active). Any
    // thread.
    virtual qz::Result<double, std::string> seconds_since_input() = 0;
};

} // namespace qz::desktop::platform
