/*
 * Declares the Qt tray, which owns both its menu and the icon that shows it.
 */
#pragma once
// The tray icon through QSystemTrayIcon (a StatusNotifierItem where the desktop hosts them).

#include "platform/tray.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QMenu;
class QSystemTrayIcon;

namespace qz::desktop::platform::qt {

class QtTray final : public QObject, public Tray {
    Q_OBJECT
public:
    explicit QtTray(QObject* parent = nullptr);
    ~QtTray() override;

    Status build(const std::optional<Rgba>& icon, std::string tooltip,
                 std::vector<TrayMenuItem> menu, std::function<void(const std::string&)> on_item,
                 std::function<void()> on_click) override;
    bool present() const override;
    Status set_icon(const Rgba& icon, bool is_template) override;
    Status set_tooltip(const std::string& text) override;

private:
    std::unique_ptr<QMenu> menu_;
    // Declared after menu_ so that it is destroyed first: setContextMenu takes no ownership, and
    // the icon must not be left pointing at a deleted menu.
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace qz::desktop::platform::qt
