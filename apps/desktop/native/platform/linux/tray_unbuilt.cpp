/*
 * Answers each tray request with the same error. The icon, menu and both callbacks are dropped, so
 * no chosen item or click is ever reported, and a caller must offer its actions elsewhere.
 */
#include "platform/linux/facilities.hpp"

namespace qz::desktop::platform::qt {
namespace {

class UnbuiltTray final : public Tray {
public:
    Status build(const Rgba&, std::string, std::vector<TrayMenuItem>,
                 std::function<void(const std::string&)>, std::function<void()>) override {
        return failed(unbuilt("the tray"));
    }
    Status set_icon(const Rgba&) override { return failed(unbuilt("the tray")); }
    Status set_tooltip(const std::string&) override { return failed(unbuilt("the tray")); }
};

} // namespace

std::unique_ptr<Tray> make_tray() {
    return std::make_unique<UnbuiltTray>();
}

} // namespace qz::desktop::platform::qt
