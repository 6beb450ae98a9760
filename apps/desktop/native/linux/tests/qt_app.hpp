#pragma once
// The one QApplication of the test binary (offscreen without a display) and a bounded wait
// that keeps the event loop turning.

#include <QApplication>
#include <QDeadlineTimer>
#include <QWebEngineUrlScheme>
#include <functional>
#include <unistd.h>

namespace qz::desktop::platform::qt::testing {

inline QApplication& gui_app() {
    static int argc = 1;
    static char name[] = "qz_desktop_linux_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (qgetenv("USER") == "root" || ::geteuid() == 0) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // As the program does: the schemes are known to the engine before the application.
        for (const char* name : {"qzapp", "qzfile"}) {
            QWebEngineUrlScheme scheme(name);
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
            scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
        return new QApplication(argc, argv);
    }();
    return *app;
}

inline bool spin_until(const std::function<bool()>& done, int deadline_ms = 20'000) {
    QDeadlineTimer deadline(deadline_ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

} // namespace qz::desktop::platform::qt::testing
