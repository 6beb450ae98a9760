/*
 * Carries command texts between a web page and the program, and hands binary answers over as
 * addresses the page can fetch. A call arrives in the slot with the page's token, is labelled with
 * the page's present origin and goes to the sink. Answers may start on any thread: both send
 * functions queue their work to the bridge's own thread, where the signal is emitted and the sweep
 * timer is touched. The injected script holds the same token in a closure and adds it to calls, so
 * script and bridge must come from the same launch.
 */
#include "linux/page_bridge.hpp"

#include "commands/wire.hpp"
#include "linux/log.hpp"
#include "linux/schemes.hpp"

#include <QMetaObject>
#include <array>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace qz::desktop::platform::qt {

namespace {

// Gives 64 hex digits. A failing random source throws, and since the constructor calls this, no
// bridge then exists with a guessable token.
QString random_token() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random source for the launch token");
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex());
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how much of
// a guess was right. It reads one length from both sides, hence the size check first.
bool same_token(const QString& a, const QString& b) {
    const QByteArray x = a.toLatin1(), y = b.toLatin1();
    return x.size() == y.size() &&
           CRYPTO_memcmp(x.constData(), y.constData(), static_cast<std::size_t>(x.size())) == 0;
}

QString origin_of(const QUrl& url) {
    QString out = url.scheme() + "://" + url.host();
    // QUrl gives -1 when the address names no port; a port of 8443 appends ":8443".
    if (url.port() != -1) {
        out += ":" + QString::number(url.port());
    }
    return out;
}

} // namespace

// The page is the parent, so the bridge is deleted with it. `blobs` is kept by reference and must
// outlive the bridge.
PageBridge::PageBridge(QWebEnginePage* page, std::string window_label, QString app_origin,
                       BlobStore& blobs, CallSink sink)
    : QObject(page), page_(page), window_label_(std::move(window_label)),
      app_origin_(std::move(app_origin)), blobs_(blobs), sink_(std::move(sink)),
      token_(random_token()) {
    sweep_.setSingleShot(true);
    connect(&sweep_, &QTimer::timeout, this, &PageBridge::schedule_sweep);
}

void PageBridge::call(const QString& token, const QString& text) {
    platform::Caller caller;
    // Read afresh at each call, because the page may have navigated since the last one.
    caller.origin = origin_of(page_->url()).toStdString();
    caller.window_label = window_label_;
    // The engine installs the channel's transport in the top-level document only.
    caller.main_frame = true;
    // A wrong token does not stop the call here: the sink receives it with token_ok false and has
    // to decide.
    caller.token_ok = same_token(token, token_);
    if (sink_) {
        sink_(text.toStdString(), caller);
    }
}

void PageBridge::send(std::string line) {
    // Queued even when already on the main thread, so texts and raw answers leave in the order
    // they were posted. Qt discards what is still queued when the bridge is destroyed.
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
    // The address goes into the JSON below without escaping, so none of its parts may contain a
    // quote or a backslash.
    const std::string url =
        app_origin_.toStdString() + std::string(kBlobPrefix) + qz::protocol::to_string(blob);
    emit message(
        QString::fromStdString("{\"id\":" + std::to_string(id) + ",\"blob\":\"" + url + "\"}"));
    // The new blob may need a timer where none was running.
    schedule_sweep();
}

// Each run drops what is due and arms the single-shot timer for the next deadline, so the chain
// ends once the store reports none.
void PageBridge::schedule_sweep() {
    const auto next = blobs_.sweep();
    if (!next) {
        sweep_.stop();
        return;
    }
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(*next - BlobStore::Clock::now());
    // The cast cuts off fractions: 1.4 ms left becomes 1, and the added 1 makes the timer fire
    // after the deadline instead of just before it. A deadline already past gives 1 ms.
    sweep_.start(std::max<std::chrono::milliseconds::rep>(wait.count(), 0) + 1);
}

// `call_index` must be the slot's index in the bridge's meta-object, since the channel invokes
// methods by that number.
QString bridge_script(const QString& token, const QStringList& origins, int call_index) {
    // The metadata block keeps the script to those origins. The token is hex and the object
    // name a constant, so neither can break out of its quotes.
    QString meta = QStringLiteral("// ==UserScript==\n");
    for (const QString& origin : origins) {
        // The pattern supplies the slash itself, so an origin is passed without a trailing one.
        meta += QStringLiteral("// @include ") + origin + QStringLiteral("/*\n");
    }
    meta += QStringLiteral("// ==/UserScript==\n");
    // The script asks for the channel's objects every 20 ms until the reply yields the message
    // signal's index. It then connects to that signal and sends the waiting texts in order; later
    // ones go straight out. The real transport is captured before window.qt is redefined, as both
    // paths still send through it. An invocation by the page with args ["x"] leaves as [token,
    // "x"], matching the slot's two parameters.
    return meta + QStringLiteral(R"JS((function () {
'use strict';
const real = window.qt && window.qt.webChannelTransport;
if (!real) { return; }
const token = ')JS") +
           token + QStringLiteral(R"JS(';
const object = ')JS") +
           QString::fromLatin1(PageBridge::kChannelName) + QStringLiteral(R"JS(';
const callIndex = )JS") +
           QString::number(call_index) + QStringLiteral(R"JS(;
// The page's bridge (below) and the page's own listener of the raw transport both hear the
// channel. The engine delivers to `qt.webChannelTransport.onmessage` as the page sees it, so
// the wrapper answers with the dispatcher, which passes each message to both.
let pageListener = null;
const listeners = [];
const waiting = [];
let signal = null;
let nextId = 1;
const sendCall = (text) => real.send(JSON.stringify({ type: 6, object: object, method: callIndex, args: [token, text], id: nextId++ }));
const dispatch = (event) => {
    let m = null;
    try { m = JSON.parse(event.data); } catch (e) {}
    if (m !== null && typeof m === 'object') {
        if (m.type === 10 && m.id === 'qz-bridge-init' && signal === null) {
            const found = m.data && m.data[object] && m.data[object].signals.find((s) => s[0] === 'message');
            if (found) {
                signal = found[1];
                real.send(JSON.stringify({ type: 7, object: object, signal: signal }));
                for (const text of waiting.splice(0)) { sendCall(text); }
            }
        } else if (m.type === 1 && m.object === object && m.signal === signal && Array.isArray(m.args) && typeof m.args[0] === 'string') {
            for (const listener of listeners.slice()) {
                try { listener(m.args[0]); } catch (e) { setTimeout(() => { throw e; }, 0); }
            }
        }
    }
    if (pageListener) { pageListener(event); }
};
real.onmessage = dispatch;
const transport = Object.freeze({
    send(data) {
        let m;
        try { m = JSON.parse(String(data)); } catch (e) { return; }
        if (m !== null && typeof m === 'object' && m.type === 6 && m.object === object) {
            if (m.method !== callIndex && m.method !== 'call') { return; }
            m.args = [token].concat(Array.isArray(m.args) ? m.args : []);
        }
        real.send(JSON.stringify(m));
    },
    get onmessage() { return dispatch; },
    set onmessage(listener) { pageListener = typeof listener === 'function' ? listener : null; },
});
Object.defineProperty(window, 'qt', {
    value: Object.freeze({ webChannelTransport: transport }), enumerable: true, writable: false, configurable: false,
});
// The channel may not listen yet while the document is being created: the request for its
// objects is repeated until it is answered.
const init = () => { if (signal === null) { real.send(JSON.stringify({ type: 3, id: 'qz-bridge-init' })); setTimeout(init, 20); } };
init();
// The page's bridge: call texts in (to the bridge object's call slot, with the token), the
// message signal's answer, event and channel texts out. Texts are passed on, never run.
Object.defineProperty(window, '__QZ_BRIDGE__', {
    value: Object.freeze({
        send(text) {
            text = String(text);
            if (signal === null) { waiting.push(text); } else { sendCall(text); }
        },
        onMessage(listener) {
            listeners.push(listener);
            return () => { const i = listeners.indexOf(listener); if (i >= 0) { listeners.splice(i, 1); } };
        },
    }),
    enumerable: false, writable: false, configurable: false,
});
})();
)JS");
}

} // namespace qz::desktop::platform::qt
