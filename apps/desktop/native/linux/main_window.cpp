/*
 * Wraps the web view in a frameless widget that forwards window events to a hook and carries out
 * window commands. The engine draws into a child widget of the view that receives the mouse and
 * drag events, so an event filter follows that child and looks at its events before the page does.
 * File drags and presses near the edges are consumed there; everything else passes on. The hook's
 * answer counts only for a close request.
 */
#include "linux/main_window.hpp"

#include "linux/log.hpp"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>

namespace qz::desktop::platform::qt {

namespace {

// Width of the band along the frameless window's edges that resizes it.
constexpr int kResizeBand = 6;

// The pixel buffer must hold exactly width * height * 4 bytes, 4096 for a 32 by 32 icon; otherwise
// QImage would read past its end. Zero width is refused separately, because an empty buffer
// matches a size of 0. A refused icon comes back empty.
QIcon icon_of(const context::Icon& icon) {
    if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4 ||
        icon.width == 0) {
        return {};
    }
    // The image only borrows the pixels; copy() gives the icon its own.
    const QImage image(icon.rgba.data(), static_cast<int>(icon.width),
                       static_cast<int>(icon.height), QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(image.copy()));
}

// Only drags that carry local files are the window's; text and links stay the page's.
bool carries_files(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().isEmpty()) {
        return false;
    }
    // One address that is not a local file leaves the whole drag to the page.
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) {
            return false;
        }
    }
    return true;
}

} // namespace

MainWindow::MainWindow(const context::WindowSettings& settings, const context::Icon& icon,
                       QWebEnginePage* page, EventHook on_event)
    : label_(settings.label), on_event_(std::move(on_event)) {
    setWindowFlag(Qt::FramelessWindowHint, !settings.decorations);
    if (settings.transparent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setWindowTitle(
        QString::fromUtf8(settings.title.data(), static_cast<qsizetype>(settings.title.size())));
    setWindowIcon(icon_of(icon));
    resize(static_cast<int>(std::lround(settings.width)),
           static_cast<int>(std::lround(settings.height)));
    setMinimumSize(static_cast<int>(std::lround(settings.min_width)),
                   static_cast<int>(std::lround(settings.min_height)));

    view_ = new QWebEngineView(this);
    // Installed before the page is set, so children that the view gains from then on are noticed.
    view_->installEventFilter(this);
    view_->setPage(page);
    if (settings.transparent) {
        page->setBackgroundColor(Qt::transparent);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The drag_drop setting decides this for the window itself; the render widget's drags are
    // handled in the event filter.
    setAcceptDrops(settings.drag_drop);
    watch_render_widget();
}

void MainWindow::watch_render_widget() {
    // The engine may replace its render widget (a new renderer process); follow it.
    QWidget* current = view_->focusProxy();
    // Called for many child events, so an unchanged widget returns early and the filter is not
    // installed again.
    if (current == nullptr || current == render_widget_) {
        return;
    }
    render_widget_ = current;
    current->installEventFilter(this);
}

CloseAction MainWindow::report(WindowEvent event) {
    // Without a hook every event proceeds, so a close request closes the window.
    return on_event_ ? on_event_(*this, event) : CloseAction::proceed;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            watch_render_widget();
        }
        // The view's own events are only observed, never consumed.
        return false;
    }
    if (watched == render_widget_) {
        return handle_drag(event) || handle_edge_press(event);
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::handle_drag(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (!carries_files(e->mimeData())) {
            return false;
        }
        e->acceptProposedAction();
        // Remembers that the window accepted this drag, so the move, leave and drop that follow
        // are treated as its own and not the page's.
        file_drag_ = true;
        report({WindowEvent::Kind::drag_enter, {}});
        return true;
    }
    case QEvent::DragMove: {
        if (!file_drag_) {
            return false;
        }
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        report({WindowEvent::Kind::drag_over, {}});
        return true;
    }
    case QEvent::DragLeave:
        if (!file_drag_) {
            return false;
        }
        file_drag_ = false;
        report({WindowEvent::Kind::drag_leave, {}});
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // A drop is taken if its drag was accepted on entry or if it carries files itself; only a
        // drop that is neither goes to the page.
        if (!file_drag_ && !carries_files(e->mimeData())) {
            return false;
        }
        file_drag_ = false;
        WindowEvent drop{WindowEvent::Kind::drop, {}};
        // A drop that no longer carries files is still consumed and reported, with an empty path
        // list.
        if (carries_files(e->mimeData())) {
            for (const QUrl& url : e->mimeData()->urls()) {
                drop.paths.emplace_back(url.toLocalFile().toStdString());
            }
        }
        e->acceptProposedAction();
        report(std::move(drop));
        return true;
    }
    default:
        return false;
    }
}

// Starts a resize when the left button goes down within 6 pixels of an edge. In a window 800 wide,
// x 0 to 5 is left and 794 to 799 is right; a horizontal and a vertical hit together make a
// corner. Maximized windows are not resized this way.
bool MainWindow::handle_edge_press(QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || isMaximized() || windowHandle() == nullptr) {
        return false;
    }
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::LeftButton) {
        return false;
    }
    // The event's position is relative to the render widget, so it is mapped through global
    // coordinates into the window's.
    const QPoint p = mapFromGlobal(e->globalPosition().toPoint());
    Qt::Edges edges;
    if (p.x() < kResizeBand) {
        edges |= Qt::LeftEdge;
    } else if (p.x() >= width() - kResizeBand) {
        edges |= Qt::RightEdge;
    }
    if (p.y() < kResizeBand) {
        edges |= Qt::TopEdge;
    } else if (p.y() >= height() - kResizeBand) {
        edges |= Qt::BottomEdge;
    }
    // The press is consumed only if the window system took over the resize; otherwise the page
    // still gets it.
    return edges != Qt::Edges() && windowHandle()->startSystemResize(edges);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (report({WindowEvent::Kind::close_requested, {}}) == CloseAction::prevent) {
        // An ignored close event leaves the window open, and what happens next is up to the hook.
        event->ignore();
        return;
    }
    event->accept();
}

Status MainWindow::unminimize() {
    // Clears only the minimized bit, so a window that was maximized comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    return ok();
}

Status MainWindow::show() {
    QWidget::show();
    return ok();
}

Status MainWindow::set_focus() {
    raise();
    activateWindow();
    return ok();
}

Status MainWindow::hide() {
    QWidget::hide();
    return ok();
}

Status MainWindow::minimize() {
    showMinimized();
    return ok();
}

Status MainWindow::toggle_maximize() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
    return ok();
}

Status MainWindow::start_dragging() {
    // The native window exists only once the widget has been created on screen, hence the null
    // check.
    if (windowHandle() == nullptr || !windowHandle()->startSystemMove()) {
        return failed("the window system cannot move this window");
    }
    return ok();
}

bool MainWindow::is_maximized() const {
    return isMaximized();
}

bool MainWindow::is_visible() const {
    return isVisible();
}

bool MainWindow::is_focused() const {
    // Reads the atomic copy and not the widget, because QWidget may be asked only on the Qt
    // thread.
    return active_.load();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        active_ = isActiveWindow();
    }
    QWidget::changeEvent(event);
}

} // namespace qz::desktop::platform::qt
