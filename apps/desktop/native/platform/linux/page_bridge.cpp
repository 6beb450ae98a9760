/*
 * Carries text between the page and the core over QWebChannel. A call from the script is labelled
 * with the page's current origin and the outcome of the token check, then passed to the sink even
 * when the token is wrong, so the sink must look at both. Answers go back through the object's
 * event queue; raw bytes are parked in the blob store and the page gets only their address.
 */
#include "platform/linux/page_bridge.hpp"

#include "platform/linux/app_page.hpp"
#include "platform/linux/log.hpp"
#include "platform/linux/schemes.hpp"

#include <QMetaObject>
#include <array>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace qz::desktop::platform::qt {

namespace {

QString random_token() {
    std::array<unsigned char, 32> bytes{};
    // RAND_bytes answers 1 only on success. The throw leaves the constructor, so no bridge exists
    // without a random token.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random source for the launch token");
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex());
}

// CRYPTO_memcmp takes the same time wherever the first difference lies. It reads the given length
// from both sides, so the sizes must be compared first.
bool same_token(const QString& a, const QString& b) {
    const QByteArray x = a.toLatin1(), y = b.toLatin1();
    return x.size() == y.size() &&
           CRYPTO_memcmp(x.constData(), y.constData(), static_cast<std::size_t>(x.size())) == 0;
}

QString origin_of(const QUrl& url) {
    QString out = url.scheme() + "://" + url.host();
    if (url.port() != -1) {
        out += ":" + QString::number(url.port());
    }
    return out;
}

} // namespace

// The page is the QObject parent and deletes the bridge with itself. The blob store is held by
// reference and must outlive both.
PageBridge::PageBridge(AppPage* page, std::string window_label, QString app_origin,
                       BlobStore& blobs, CallSink sink)
    : QObject(page), page_(page), window_label_(std::move(window_label)),
      app_origin_(std::move(app_origin)), blobs_(blobs), sink_(std::move(sink)),
      token_(random_token()) {
    sweep_.setSingleShot(true);
    connect(&sweep_, &QTimer::timeout, this, &PageBridge::schedule_sweep);
}

void PageBridge::call(const QString& token, const QString& text) {
    platform::Caller caller;
    // Read when the call arrives, so a page that has navigated away is reported with its new
    // origin.
    caller.origin = origin_of(page_->url()).toStdString();
    caller.window_label = window_label_;
    // The engine installs the channel's transport in the top-level document only.
    caller.main_frame = true;
    caller.token_ok = same_token(token, token_);
    if (sink_) {
        sink_(text.toStdString(), caller);
    }
}

void PageBridge::send(std::string line) {
    // Queued even from the main thread: lines keep their order, and a call still waiting when the
    // bridge is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [this, line = std::move(line)] { emit message(QString::fromStdString(line)); },
        Qt::QueuedConnection);
}

void PageBridge::send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) {
    QMetaObject::invokeMethod(
        this, [this, id, bytes = std::move(bytes)]() mutable { keep_raw(id, std::move(bytes)); },
        Qt::QueuedConnection);
}

void PageBridge::keep_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) {
    const auto blob = blobs_.put(std::move(bytes));
    const std::string url =
        app_origin_.toStdString() + std::string(kBlobPrefix) + qz::protocol::to_string(blob);
    // Joined without JSON escaping, so the origin, prefix and blob id must contain no quote or
    // backslash.
    emit message(
        QString::fromStdString("{\"id\":" + std::to_string(id) + ",\"blob\":\"" + url + "\"}"));
    schedule_sweep();
}

void PageBridge::schedule_sweep() {
    const auto next = blobs_.sweep();
    if (!next) {
        sweep_.stop();
        return;
    }
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(*next - BlobStore::Clock::now());
    // The cast cuts fractions off, so 1.9 ms becomes 1 and the added 1 keeps the timer from firing
    // before the deadline. An overdue deadline counts as 0 and fires after 1 ms.
    sweep_.start(std::max<std::chrono::milliseconds::rep>(wait.count(), 0) + 1);
}

// Wrapping everything in one function keeps the token and the channel client's declarations off
// `window`. Texts sent before the channel is up wait in a list and go out in order once it
// connects. Listeners are called from a copy of their list, so one that removes itself does not
// make the next be skipped.
QString bridge_script(const QString& channel_js, const QString& token, const QString& app_origin) {
    // The metadata block keeps the script to the app origin; the token is a hex literal, so it
    // cannot break out of its quotes.
    return QStringLiteral("// ==UserScript==\n// @include ") + app_origin +
           QStringLiteral("/*\n// ==/UserScript==\n") + QStringLiteral("(function () {\n") +
           channel_js + QStringLiteral(R"JS(
if (typeof qt !== 'object' || !qt.webChannelTransport) { return; }
const token = ')JS") +
           token + QStringLiteral(R"JS(';
const listeners = [];
const waiting = [];
let native = null;
new QWebChannel(qt.webChannelTransport, function (channel) {
    native = channel.objects.)JS") +
           QString::fromLatin1(PageBridge::kChannelName) + QStringLiteral(R"JS(;
    native.message.connect(function (text) {
        for (const l of listeners.slice()) { try { l(text); } catch (e) { console.error(e); } }
    });
    for (const text of waiting.splice(0)) { native.call(token, text); }
});
const bridge = Object.freeze({
    send(text) { if (native) { native.call(token, String(text)); } else { waiting.push(String(text)); } },
    onMessage(listener) {
        listeners.push(listener);
        return function () { const i = listeners.indexOf(listener); if (i >= 0) { listeners.splice(i, 1); } };
    },
});
Object.defineProperty(window, '__QZ_BRIDGE__', { value: bridge, enumerable: false, configurable: false, writable: false });
})();
)JS");
}

} // namespace qz::desktop::platform::qt
