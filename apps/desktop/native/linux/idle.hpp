#pragma once
// Seconds since the last input from the X server's screen-saver extension, on a display
// connection of its own.

#include "platform/idle.hpp"

#include <mutex>

struct _XDisplay;

namespace qz::desktop::platform::qt {

class XIdle final : public Idle {
public:
    XIdle() = default;
    ~XIdle() override;
    XIdle(const XIdle&) = delete;
    XIdle& operator=(const XIdle&) = delete;

    // Any thread (one sample at a time).
    qz::Result<double, std::string> seconds_since_input() override;

private:
    std::mutex mutex_;
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
    bool has_extension_ = false;
};

} // namespace qz::desktop::platform::qt
