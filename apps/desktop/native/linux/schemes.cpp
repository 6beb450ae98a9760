/*
 * Answers the web engine's requests for custom URL schemes. AppSchemeHandler serves its own origin
 * at once, from the asset table or, below the blob prefix, from the blob store. For the core's
 * schemes, CoreSchemeHandler copies the request, passes it to the registered handler and finishes
 * the job in a task posted to the main thread. QtSchemes ties the core's side together: names are
 * registered first, then declared, then installed on the profile. Both handlers share the reply
 * helper for successes and turn failures into the engine's error codes.
 */
#include "linux/schemes.hpp"

#include "linux/app_assets.hpp"
#include "linux/app_page.hpp"
#include "linux/log.hpp"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace qz::desktop::platform::qt {

namespace {

// The bytes are copied into the buffer, so `body` may die as soon as this returns, although the
// engine reads the device later.
void reply(QWebEngineUrlRequestJob* job, const std::string& content_type,
           const std::vector<std::uint8_t>& body) {
    auto* buffer = new QBuffer(job); // freed with the job, after the engine has read it
    buffer->setData(reinterpret_cast<const char*>(body.data()),
                    static_cast<qsizetype>(body.size()));
    job->reply(QByteArray::fromStdString(content_type), buffer);
}

// Called for statuses outside 200-299 only. Whatever has no closer match ends as RequestFailed, so
// a 302 fails the request just like a 500.
QWebEngineUrlRequestJob::Error error_for(std::uint16_t status) {
    switch (status) {
    case 400:
        return QWebEngineUrlRequestJob::UrlInvalid;
    case 401:
    case 403:
    case 405:
        return QWebEngineUrlRequestJob::RequestDenied;
    case 404:
        return QWebEngineUrlRequestJob::UrlNotFound;
    default:
        return QWebEngineUrlRequestJob::RequestFailed;
    }
}

// Hands a request of a core-served scheme to its handler; the answer comes back through the
// main thread, and is dropped when the engine gave up on the request meanwhile.
class CoreSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    CoreSchemeHandler(SchemeHandler handler, std::function<void(std::function<void()>)> post)
        : handler_(std::move(handler)), post_(std::move(post)) {}

    // Everything the handler needs is copied out of the job here, on the engine's thread, since
    // the handler may work on another one where the job must not be touched.
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        SchemeRequest request;
        request.method = job->requestMethod().toStdString();
        // Percent-escapes stay as sent ("/a%20b" is not turned into "/a b"), and host and query
        // are not passed on.
        request.path = job->requestUrl().path(QUrl::FullyEncoded).toStdString();
        const auto headers = job->requestHeaders();
        for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
            request.headers.emplace_back(it.key().toStdString(), it.value().toStdString());
        }
        // Turns null when the engine deletes the job. It is tested only inside the posted task, on
        // the thread that owns the job, so the job cannot vanish between the test and its use.
        QPointer<QWebEngineUrlRequestJob> guard(job);
        // The callback captures a copy of `post_` instead of `this`, so a late answer does not
        // depend on this handler still existing.
        handler_(std::move(request), [guard, post = post_](SchemeResponse response) {
            post([guard, response = std::move(response)] {
                if (guard.isNull()) {
                    return;
                }
                // The engine takes no status or headers from a scheme reply: a success carries
                // its type and body, anything else fails the request.
                if (response.status >= 200 && response.status < 300) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
                    QMultiMap<QByteArray, QByteArray> headers;
                    for (const auto& [name, value] : response.headers) {
                        // The type already travels as the first argument of the job's reply, so it
                        // is left out of the extra headers.
                        if (name != "Content-Type") {
                            headers.insert(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
                        }
                    }
                    // Has to come before the reply, which starts the response. With a Qt older
                    // than 6.6 the handler's extra headers are dropped.
                    guard->setAdditionalResponseHeaders(headers);
#endif
                    reply(guard.data(), response.content_type, response.body);
                } else {
                    guard->fail(error_for(response.status));
                }
            });
        });
    }

private:
    SchemeHandler handler_;
    std::function<void(std::function<void()>)> post_;
};

void declare_one(std::string_view name) {
    // Built with an explicit length, as a string_view need not end in a zero byte.
    QWebEngineUrlScheme scheme(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace

// The asset table and the blob store are kept by reference and must outlive the handler.
AppSchemeHandler::AppSchemeHandler(const context::AssetTable& assets, QUrl origin, BlobStore& blobs,
                                   QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets), origin_(std::move(origin)),
      blobs_(blobs) {}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (!same_origin(url, origin_)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Decoded before the prefix test, so an escaped spelling of the blob path takes the blob
    // branch too and is never looked up as an asset.
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();
    if (path.starts_with(kBlobPrefix)) {
        // The id is a view into the local `path`, valid for the length of this call.
        serve_blob(job, std::string_view(path).substr(kBlobPrefix.size()));
        return;
    }
    auto served = serve_asset(assets_, job->requestMethod().toStdString(), path);
    if (served) {
        reply(job, served->content_type, served->body);
        return;
    }
    switch (served.error()) {
    case AssetError::method_not_allowed:
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        break;
    case AssetError::not_found:
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        break;
    case AssetError::broken:
        shell_log().error("embedded asset does not decompress path={}", path);
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        break;
    }
}

void AppSchemeHandler::serve_blob(QWebEngineUrlRequestJob* job, std::string_view id) {
    // Read by the page's own scripts only: a frame or page elsewhere never gets the bytes.
    const auto uuid = qz::protocol::parse_uuid(id);
    // All three conditions are tested before the store is asked, so a refused request does not use
    // up the one-time bytes. A malformed id counts as denied, a well-formed but unknown one as not
    // found.
    if (job->requestMethod() != "GET" || !same_origin(job->initiator(), origin_) || !uuid) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto bytes = blobs_.take(*uuid);
    if (!bytes) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    reply(job, "application/octet-stream", *bytes);
}

// Only collects the entry. It must run before declare(), which walks the list as it stands at that
// moment.
void QtSchemes::register_scheme(std::string name, SchemeHandler handler) {
    entries_.push_back({std::move(name), std::move(handler)});
}

void QtSchemes::declare(std::string_view app_scheme) const {
    declare_one(app_scheme);
    for (const auto& e : entries_) {
        declare_one(e.name);
    }
}

void QtSchemes::install(QWebEngineProfile* profile) {
    for (const auto& e : entries_) {
        auto handler = std::make_unique<CoreSchemeHandler>(e.handler, post_);
        profile->installUrlSchemeHandler(QByteArray::fromStdString(e.name), handler.get());
        // The profile does not take ownership of a handler, so it is kept here. Moving the
        // unique_ptr leaves the object, and the pointer the profile holds, in place.
        installed_.push_back(std::move(handler));
    }
}

} // namespace qz::desktop::platform::qt
