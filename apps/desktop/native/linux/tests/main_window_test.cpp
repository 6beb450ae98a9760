/*
 * Sends made-up drag, drop and close events to a MainWindow with a live web view and checks which
 * WindowEvents reach its handler. The fixture's handler records each event in events_ and answers
 * with close_action_, which a test may change between calls. Drags go to the widget in which the
 * engine draws the page, not to the window itself, so SetUp waits for that widget to exist. The
 * last test reads size, title and transparency off the window.
 */
#include "linux/app_page.hpp"
#include "linux/main_window.hpp"
#include "qt_app.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>

using namespace qz::desktop;
using platform::CloseAction;
using platform::WindowEvent;
using platform::qt::AppPage;
using platform::qt::MainWindow;
using platform::qt::testing::gui_app;
using platform::qt::testing::spin_until;

namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        gui_app();
        profile_ = std::make_unique<QWebEngineProfile>(); // off the record
        page_ = new AppPage(profile_.get(), QUrl("qzapp://localhost"), QUrl(), [](const QUrl&) {});
        settings_ = context::WindowSettings{.label = "main",
                                            .url = "index.html",
                                            .title = "Norvale Kelvo",
                                            .width = 1280,
                                            .height = 820,
                                            .min_width = 940,
                                            .min_height = 600};
        window_ = std::make_unique<MainWindow>(settings_, context::Icon{}, page_,
                                               [this](platform::Window&, const WindowEvent& e) {
                                                   events_.push_back(e);
                                                   return close_action_;
                                               });
        page_->setHtml("<html><body>drop here</body></html>");
        (void)window_->show();
        // focusProxy is null until the engine has made its render widget, which takes some turns
        // of the event loop. render() is of no use before that.
        ASSERT_TRUE(spin_until([&] { return window_->view()->focusProxy() != nullptr; }));
    }
    void TearDown() override {
        // The window goes before the page it shows, and the page before its profile, which Qt
        // WebEngine requires to outlive its pages. Resetting the window here also means its
        // handler cannot run after events_ and close_action_, which are declared later and would
        // be destroyed earlier.
        window_.reset();
        delete page_;
        profile_.reset();
    }
    QWidget* render() { return window_->view()->focusProxy(); }

    std::unique_ptr<QWebEngineProfile> profile_;
    AppPage* page_ = nullptr;
    context::WindowSettings settings_;
    std::unique_ptr<MainWindow> window_;
    std::vector<WindowEvent> events_;
    CloseAction close_action_ = CloseAction::prevent;
};

// Drops everything but the kinds, in order of arrival, so a whole sequence compares in one step.
std::vector<WindowEvent::Kind> kinds(const std::vector<WindowEvent>& events) {
    std::vector<WindowEvent::Kind> out;
    for (const auto& e : events) {
        out.push_back(e.kind);
    }
    return out;
}

} // namespace

TEST_F(Window, FilesDroppedOnTheRenderWidgetAreReportedNotLoaded) {
    const QUrl before = page_->url();
    // The events below hold a pointer to this object, not a copy, so it has to outlive them.
    QMimeData files;
    // The second name has a space and Korean letters, so percent-encoding left in a reported path
    // would show.
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/그림 1.png")});
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(render(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(render(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(render(), &drop);

    using K = WindowEvent::Kind;
    EXPECT_EQ(kinds(events_), (std::vector<K>{K::drag_enter, K::drag_over, K::drop}));
    ASSERT_EQ(events_.back().paths.size(), 2u);
    EXPECT_EQ(events_.back().paths[0], "/tmp/a.txt");
    EXPECT_EQ(events_.back().paths[1], "/tmp/그림 1.png");
    // Gives a navigation queued by the drop the chance to begin; comparing the address at once
    // could pass too early.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(page_->url(), before) << "a drop never becomes a navigation";
}

TEST_F(Window, ADragThatLeavesIsReportedAndTextDragsStayThePages) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(render(), &enter);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(render(), &leave);

    // Neither plain text nor a web address is a local file, so the two enters below add nothing
    // and the list still ends with drag_leave.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent text_enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton,
                               Qt::NoModifier);
    QCoreApplication::sendEvent(render(), &text_enter);
    QMimeData web;
    web.setUrls({QUrl("https://example.test/x")});
    QDragEnterEvent web_enter(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(render(), &web_enter);

    using K = WindowEvent::Kind;
    EXPECT_EQ(kinds(events_), (std::vector<K>{K::drag_enter, K::drag_leave}));
}

TEST_F(Window, CloseAsksTheHandlerWhichMayKeepTheWindow) {
    // QWidget::close answers false when the close event was ignored, which is how prevent shows
    // here.
    EXPECT_FALSE(window_->close());
    EXPECT_TRUE(window_->isVisible());
    close_action_ = CloseAction::proceed;
    EXPECT_TRUE(window_->close());
    using K = WindowEvent::Kind;
    // The handler is asked again on each attempt; an earlier prevent is not remembered.
    EXPECT_EQ(kinds(events_), (std::vector<K>{K::close_requested, K::close_requested}));
}

TEST_F(Window, SizeLimitsAndTitleComeFromTheSettings) {
    EXPECT_EQ(window_->size(), QSize(1280, 820));
    EXPECT_EQ(window_->minimumSize(), QSize(940, 600));
    // The settings name no upper limit, so Qt's own maximum stays in place.
    EXPECT_EQ(window_->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(window_->windowTitle(), "Norvale Kelvo");
    EXPECT_TRUE(window_->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window_->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(page_->backgroundColor(), QColor(Qt::transparent));
}
