#pragma once
// The page's end of the command bridge over QWebChannel: one slot takes a call text, one
// signal carries answers, events and channel messages back. The web engine gives the channel's
// transport to the top-level document only, and the launch token lives in a script injected
// into that document alone (at the app origin), so a call is trusted only when it carries the
// token and the page is still at the app origin when it arrives.
//
// Raw answers become one-time addresses on the app scheme, read once by the page's own
// XMLHttpRequest and dropped unread after a minute.

#include "platform/bridge.hpp"
#include "platform/linux/blob_store.hpp"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

namespace qz::desktop::platform::qt {

class AppPage;

class PageBridge final : public QObject, public platform::PageLink {
    Q_OBJECT
public:
    // The object name the page's script looks for on the channel.
    static constexpr const char* kChannelName = "qzBridge";
    using CallSink = std::function<void(std::string_view text, const platform::Caller& caller)>;

    PageBridge(AppPage* page, std::string window_label, QString app_origin, BlobStore& blobs,
               CallSink sink);

    // A fresh random token for this launch (hex of 32 random bytes).
    const QString& launch_token() const { return token_; }

    // Any thread: queued to the main thread, then emitted to the page.
    void send(std::string line) override;
    void send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) override;

public slots:
    void call(const QString& token, const QString& text);

signals:
    void message(const QString& text);

private:
    void keep_raw(std::uint64_t id, std::vector<std::uint8_t> bytes);
    void schedule_sweep();

    AppPage* page_;
    std::string window_label_;
    QString app_origin_;
    BlobStore& blobs_;
    CallSink sink_;
    QString token_;
    QTimer sweep_;
};

// The script run at document creation in the top-level document of the app origin only: the
// channel client and a frozen `window.__QZ_BRIDGE__` {send(text), onMessage(listener)} that
// adds the launch token to every call. `channel_js` is Qt's qwebchannel.js.
QString bridge_script(const QString& channel_js, const QString& token, const QString& app_origin);

} // namespace qz::desktop::platform::qt
