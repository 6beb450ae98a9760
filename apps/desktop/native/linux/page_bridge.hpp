#pragma once
// The page's end of the command bridge over QWebChannel: one slot takes a call text, one
// signal carries answers, events and channel messages back. The web engine gives the channel's
// transport to the top-level document only; a script injected there alone (at the app origin)
// wraps that transport so that every call carries the launch token, which no page script can
// read. A call is trusted only with the token and while the page is at the app origin.
//
// Raw answers become one-time addresses on the app scheme, read once by the page's own
// XMLHttpRequest and dropped unread after a minute.

#include "linux/blob_store.hpp"
#include "platform/bridge.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWebEnginePage>
#include <functional>
#include <string>

namespace qz::desktop::platform::qt {

class PageBridge final : public QObject, public platform::PageLink {
    Q_OBJECT
public:
    // The object's name on the channel.
    static constexpr const char* kChannelName = "bridge";
    using CallSink = std::function<void(std::string_view text, const platform::Caller& caller)>;

    PageBridge(QWebEnginePage* page, std::string window_label, QString app_origin, BlobStore& blobs,
               CallSink sink);

    // A fresh random token for this launch (hex of 32 random bytes).
    const QString& launch_token() const { return token_; }

    // Any thread: queued to the main thread, then emitted to the page.
    void send(std::string line) override;
    void send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) override;

public slots:
    // The page's script adds `token`; the page itself sends `text` alone.
    void call(const QString& token, const QString& text);

signals:
    void message(const QString& text);

private:
    void keep_raw(std::uint64_t id, std::vector<std::uint8_t> bytes);
    void schedule_sweep();

    QWebEnginePage* page_;
    std::string window_label_;
    QString app_origin_;
    BlobStore& blobs_;
    CallSink sink_;
    QString token_;
    QTimer sweep_;
};

// The script run at document creation in the top-level document at `origins` only (the app
// origin; the development origin too in development builds). It replaces `qt.webChannelTransport`
// by a frozen wrapper that passes the channel's messages on, puts the launch token first in
// every invocation of the bridge's call slot (`call_index`) and drops invocations of its other
// members (deleteLater). It also gives the page a frozen `window.__QZ_BRIDGE__`: `send(text)`
// calls the slot with the token, `onMessage(listener)` hears the message signal's texts.
QString bridge_script(const QString& token, const QStringList& origins, int call_index);

} // namespace qz::desktop::platform::qt
