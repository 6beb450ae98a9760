#pragma once
// A native window hosting a web view, looked up by its label ("main").
// All members are called on the main thread.

#include "platform/common.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::desktop::platform {

// What the window reports to the core's window-event handler.
struct WindowEvent {
    enum class Kind {
        drag_enter,      // files dragged into the window
        drag_over,       // the drag moves over it
        drop,            // files dropped: `paths`
        drag_leave,      // the drag left without a drop
        close_requested, // the user asked to close it
        other,           // moved, resized, focus, scale, theme, destroyed
    };
    Kind kind = Kind::other;
    std::vector<std::filesystem::path> paths;
};

// What the window-event handler tells the window to do with a close request.
enum class CloseAction { proceed, prevent };

class Window {
public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;

    // Each request either happens or reports why not; none throws.
    virtual Status unminimize() = 0;
    virtual Status show() = 0;
    virtual Status set_focus() = 0; // raise and give keyboard focus
    virtual Status hide() = 0;
    virtual Status minimize() = 0;
    virtual Status toggle_maximize() = 0;
    virtual Status start_dragging() = 0; // moves the window with the pointer (own title bar)
    virtual bool is_maximized() const = 0;
    virtual bool is_visible() const = 0;
    // Whether it has the keyboard focus (it is the window in front). Any thread.
    virtual bool is_focused() const = 0;
};

} // namespace qz::desktop::platform
