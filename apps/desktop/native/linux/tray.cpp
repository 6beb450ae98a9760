/*
 * Puts one icon with a context menu in the system tray and turns Qt's signals into the callbacks
 * handed to build. Menu and icon are made in build, which shows the icon last; until then both
 * setters answer a failure. Pixels pass through to_qicon, which yields nothing for an image it
 * cannot use: build then goes on without a picture, while set_icon reports it.
 */
#include "linux/tray.hpp"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstring>

namespace qz::desktop::platform::qt {

namespace {

// Non-premultiplied RGBA, as the core hands it over; the copy owns its pixels.
std::optional<QIcon> to_qicon(const Rgba& icon) {
    // Widened before multiplying, so the product is not computed in 32 bits. A 16 x 16 image needs
    // 1024 bytes; extra bytes are ignored.
    if (icon.width == 0 || icon.height == 0 ||
        icon.pixels.size() < std::size_t{icon.width} * icon.height * 4)
        return std::nullopt;
    QImage image(static_cast<int>(icon.width), static_cast<int>(icon.height),
                 QImage::Format_RGBA8888);
    const std::size_t row = std::size_t{icon.width} * 4;
    // Copied through scanLine, so nothing here relies on how QImage spaces its rows. At width 16,
    // row 2 starts at source byte 128.
    for (std::uint32_t y = 0; y < icon.height; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), icon.pixels.data() + y * row, row);
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QtTray::QtTray(QObject* parent) : QObject(parent) {}
QtTray::~QtTray() = default;

Status QtTray::build(const std::optional<Rgba>& icon, std::string tooltip,
                     std::vector<TrayMenuItem> menu,
                     std::function<void(const std::string&)> on_item,
                     std::function<void()> on_click) {
    menu_ = std::make_unique<QMenu>();
    for (const auto& item : menu) {
        QAction* action = menu_->addAction(QString::fromStdString(item.text));
        // Each action keeps its own copy of the callback and id, because `menu` is gone once build
        // returns.
        connect(action, &QAction::triggered, this, [on_item, id = item.id] { on_item(id); });
    }
    icon_ = std::make_unique<QSystemTrayIcon>();
    if (icon) {
        if (auto q = to_qicon(*icon))
            icon_->setIcon(*q);
    }
    icon_->setToolTip(QString::fromStdString(tooltip));
    icon_->setContextMenu(menu_.get());
    // A click (left button released) brings the window back; the context request only opens
    // the menu, which Qt does by itself.
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [on_click = std::move(on_click)](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    on_click();
            });
    icon_->show();
    return ok();
}

bool QtTray::present() const { return icon_ != nullptr; }

Status QtTray::set_icon(const Rgba& icon, bool /*is_template: no tinting here*/) {
    if (!icon_)
        return failed("tray unavailable");
    auto q = to_qicon(icon);
    if (!q)
        return failed("invalid icon image");
    icon_->setIcon(*q);
    return ok();
}

Status QtTray::set_tooltip(const std::string& text) {
    if (!icon_)
        return failed("tray unavailable");
    icon_->setToolTip(QString::fromStdString(text));
    return ok();
}

} // namespace qz::desktop::platform::qt
