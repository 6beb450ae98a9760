#pragma once
// The native window "main": frameless and translucent, hosting the web view. Closing asks the
// core's window-event handler (which hides it); file drags and drops are caught on the view's
// render widget, so a dropped file never becomes a navigation to a file: address.

#include "context/app_context.hpp"
#include "platform/shell.hpp"
#include "platform/window.hpp"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>

class QWebEnginePage;
class QWebEngineView;

namespace qz::desktop::platform::qt {

class MainWindow final : public QWidget, public platform::Window {
    Q_OBJECT
public:
    using EventHook = std::function<CloseAction(platform::Window&, const WindowEvent&)>;

    MainWindow(const context::WindowSettings& settings, const context::Icon& icon,
               QWebEnginePage* page, EventHook on_event);

    QWebEngineView* view() const { return view_; }

    const std::string& label() const override { return label_; }
    Status unminimize() override;
    Status show() override;
    Status set_focus() override;
    Status hide() override;
    Status minimize() override;
    Status toggle_maximize() override;
    Status start_dragging() override;
    bool is_maximized() const override;
    bool is_visible() const override;
    bool is_focused() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch_render_widget();
    bool handle_drag(QEvent* event);
    bool handle_edge_press(QEvent* event);
    CloseAction report(WindowEvent event);

    std::string label_;
    EventHook on_event_;
    QWebEngineView* view_ = nullptr;
    QPointer<QWidget> render_widget_;
    bool file_drag_ = false;
    // Kept on the Qt thread, read from any (notification delivery asks it).
    std::atomic<bool> active_ = false;
};

} // namespace qz::desktop::platform::qt
