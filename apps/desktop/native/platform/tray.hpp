#pragma once
// The tray icon with its menu. Main thread.

#include "platform/common.hpp"

#include <functional>
#include <optional>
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
    // Creates the icon (without an image when `icon` is empty) with its menu; `on_item` gets
    // the chosen item's id, `on_click` a left-button release on the icon. A right click only
    // opens the menu. Error: the tray cannot be made.
    virtual Status build(const std::optional<Rgba>& icon, std::string tooltip,
                         std::vector<TrayMenuItem> menu,
                         std::function<void(const std::string&)> on_item,
                         std::function<void()> on_click) = 0;
    // Whether the icon exists (built and not gone).
    virtual bool present() const = 0;
    // `is_template`: a monochrome image that the system may tint.
    virtual Status set_icon(const Rgba& icon, bool is_template) = 0;
    virtual Status set_tooltip(const std::string& text) = 0;
};

} // namespace qz::desktop::platform
