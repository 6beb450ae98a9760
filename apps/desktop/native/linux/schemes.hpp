#pragma once
// Custom URL schemes on the web engine. Every name is declared to the engine before the
// QApplication exists (secure, CORS-enabled, host syntax; never exempt from the page policy);
// handlers are installed on the profile once it exists.
//
// The app scheme serves the embedded asset table and the one-time raw answers; the others
// ("qzfile") are the core's, answered through its handler from any thread.

#include "context/app_context.hpp"
#include "linux/blob_store.hpp"
#include "platform/scheme.hpp"

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWebEngineProfile;

namespace qz::desktop::platform::qt {

// Where one-time raw answers live below the app origin; no asset is ever stored there.
inline constexpr std::string_view kBlobPrefix = "/__qz/blob/";

class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    AppSchemeHandler(const context::AssetTable& assets, QUrl origin, BlobStore& blobs,
                     QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void serve_blob(QWebEngineUrlRequestJob* job, std::string_view id);

    const context::AssetTable& assets_;
    QUrl origin_;
    BlobStore& blobs_;
};

class QtSchemes final : public platform::Schemes {
public:
    // `post` runs a task on the main thread (answers of the core's handlers arrive from any).
    explicit QtSchemes(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}

    void register_scheme(std::string name, SchemeHandler handler) override;

    // Declares `app_scheme` and every registered name to the engine. Before QApplication.
    void declare(std::string_view app_scheme) const;
    // Installs the core's handlers on `profile`.
    void install(QWebEngineProfile* profile);

private:
    struct Entry {
        std::string name;
        SchemeHandler handler;
    };
    std::function<void(std::function<void()>)> post_;
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<QWebEngineUrlSchemeHandler>> installed_;
};

} // namespace qz::desktop::platform::qt
