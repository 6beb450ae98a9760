/*
 * Asks the X server how long input has been idle, opening the connection lazily on the first call
 * and keeping it until destruction; a mutex serialises the callers.
 */
#include "linux/idle.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace qz::desktop::platform::qt {

XIdle::~XIdle() {
    if (display_)
        XCloseDisplay(display_);
}

qz::Result<double, std::string> XIdle::seconds_since_input() {
    std::lock_guard lock(mutex_);
    // The outcome of the first attempt is kept: after a failure every later call returns the same
    // error without trying to connect again.
    if (!tried_) {
        tried_ = true;
        display_ = XOpenDisplay(nullptr);
        int event_base = 0;
        int error_base = 0;
        has_extension_ = display_ && XScreenSaverQueryExtension(display_, &event_base, &error_base);
    }
    if (!display_)
        return qz::unexpected(std::string("no X display"));
    if (!has_extension_)
        return qz::unexpected(std::string("no screen-saver extension"));
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return qz::unexpected(std::string("out of memory"));
    const int got = XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info);
    // Copied out before info is freed, but used only if the query succeeded.
    const unsigned long idle_ms = info->idle;
    XFree(info);
    if (!got)
        return qz::unexpected(std::string("screen-saver query failed"));
    return static_cast<double>(idle_ms) / 1000.0;
}

} // namespace qz::desktop::platform::qt
