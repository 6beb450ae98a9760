/*
 * Decides where the main page may navigate, what happens to new windows, and which permission
 * requests are granted. The decisions rest on `same_origin`, applied to the app origin and the
 * development origin. Link clicks to other places go to the `open_external` callback, as do
 * window.open addresses, which a short-lived `PopupCatcher` intercepts.
 */
#include "linux/app_page.hpp"

#include "linux/log.hpp"

#include <QWebEngineProfile>

namespace qz::desktop::platform::qt {

namespace {

bool is_media_capture(QWebEnginePage::Feature feature) {
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
    case QWebEnginePage::MediaVideoCapture:
    case QWebEnginePage::MediaAudioVideoCapture:
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
        return true;
    default:
        return false;
    }
}

// A page that never shows: it catches the address a window.open would load and hands it on.
class PopupCatcher final : public QWebEnginePage {
public:
    PopupCatcher(QWebEngineProfile* profile, AppPage::OpenExternal open, QObject* parent)
        : QWebEnginePage(profile, parent), open_(std::move(open)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
        // Only the first main-frame navigation counts, so one popup opens at most one address. The
        // page is deleted later because Qt is still inside a call on it.
        if (is_main_frame && !done_) {
            done_ = true;
            if (!url.isEmpty() && url != QUrl("about:blank")) {
                open_(url);
            }
            deleteLater();
        }
        // Refusing each request means that the popup never loads anything itself.
        return false;
    }

private:
    AppPage::OpenExternal open_;
    bool done_ = false;
};

} // namespace

bool same_origin(const QUrl& url, const QUrl& origin) {
    // An empty origin matches nothing, which is how an unset development origin stays without
    // effect. Ports compare as written: QUrl gives -1 for a missing port, so an address with an
    // explicit 443 differs from the same one without it.
    return !origin.isEmpty() && url.scheme() == origin.scheme() && url.host() == origin.host() &&
           url.port() == origin.port();
}

AppPage::AppPage(QWebEngineProfile* profile, QUrl app_origin, QUrl dev_origin,
                 OpenExternal open_external)
    : QWebEnginePage(profile, nullptr), app_origin_(std::move(app_origin)),
      dev_origin_(std::move(dev_origin)), open_external_(std::move(open_external)) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &AppPage::on_permission);
}

bool AppPage::trusted(const QUrl& url) const {
    return same_origin(url, app_origin_) || same_origin(url, dev_origin_);
}

bool AppPage::at_trusted_origin() const {
    return trusted(url());
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    if (!is_main_frame || trusted(url)) {
        // Frames are held by the page's policy (no frame source beyond its own origin).
        return true;
    }
    // Only a clicked link leaves for the opener; other main-frame navigations, such as a script's
    // redirect, are refused and logged.
    if (type == NavigationTypeLinkClicked) {
        open_external_(url);
    } else {
        shell_log().info("navigation refused url={}", url.toDisplayString().toStdString());
    }
    return false;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
    // The catcher is a child of this page, so it is destroyed with the page even if no navigation
    // ever reaches it.
    return new PopupCatcher(profile(), open_external_, this);
}

void AppPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int line, const QString& source) {
    // Page errors only: ordinary console output is the page's own business.
    if (level != ErrorMessageLevel) {
        return;
    }
    shell_log().warn("page error source={} line={} message={}", source.toStdString(), line,
                     message.toStdString());
}

void AppPage::on_permission(const QUrl& origin, Feature feature) {
    // Both conditions must hold: a media request from another origin is denied, and so is another
    // feature, such as geolocation, from the app itself.
    const bool grant = is_media_capture(feature) && trusted(origin);
    setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
}

} // namespace qz::desktop::platform::qt
