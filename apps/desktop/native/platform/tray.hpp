#pragma once
// The tray icon with its menu. Main thread.

#include "platform/common.hpp"

#include <functional>
#include <string>
#include <vector>

namespace qz::desktop::platform {

struct TrayMenuItem {
    std::string id;   // "open", "quit"
    std::string text; // shown
};

class Tray {
public:
    virtual ~Tray() = default;
    // Creates the icon with its menu; `on_item` gets the chosen item's id, `on_click` a
    // left-button release on the icon. Error: no tray available.
    virtual Status build(const Rgba& icon, std::string tooltip, std::vector<TrayMenuItem> menu,
                         std::function<void(const std::string&)> on_item,
                         std::function<void()> on_click) = 0;
    virtual Status set_icon(const Rgba& icon) = 0;
    virtual Status set_tooltip(const std::string& text) = 0;
};

} // namespace qz::desktop::platform
