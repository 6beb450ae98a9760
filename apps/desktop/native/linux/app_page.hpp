#pragma once
// The page of window "main" and what it may do: its main frame stays on the app origin (the
// development origin too, in development builds only); links and window.open go to the opener;
// media capture is granted to the app origin alone.

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

class QWebEngineProfile;

namespace qz::desktop::platform::qt {

// Scheme, host and port of `url` equal those of `origin`.
bool same_origin(const QUrl& url, const QUrl& origin);

class AppPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using OpenExternal = std::function<void(const QUrl&)>;

    // `dev_origin` is empty except in development builds.
    AppPage(QWebEngineProfile* profile, QUrl app_origin, QUrl dev_origin,
            OpenExternal open_external);

    // The main frame's document is at an origin the bridge may take calls from.
    bool at_trusted_origin() const;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;

private:
    bool trusted(const QUrl& url) const;
    void on_permission(const QUrl& origin, Feature feature);

    QUrl app_origin_;
    QUrl dev_origin_;
    OpenExternal open_external_;
};

} // namespace qz::desktop::platform::qt
