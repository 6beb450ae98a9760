/*
 * Sends desktop notifications over the session bus and reports each verdict through a callback. A
 * request from any thread is queued to this object's thread. The first one triggers a question
 * about the server's capabilities, and requests wait in a list until the reply settles whether
 * bodies must be escaped. After that each request goes out directly, and asynchronous watchers
 * handle the replies. The permission probe, in contrast, blocks its caller.
 */
#include "linux/notifier.hpp"

#include "notification_settings/notification_settings.hpp"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

namespace qz::desktop::platform::qt {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The core waits 5 s for a verdict; the bus call may run a little longer, its late answer is
// dropped there.
constexpr int kCallTimeoutMs = 6000;
// Blocking probe of the permission: the server has to answer within this.
constexpr int kProbeTimeoutMs = 5000;

QDBusMessage method(const char* name) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, name);
}

// Errors that mean "no answer came" rather than "the server refused".
bool no_answer(QDBusError::ErrorType type) {
    // A refusal is reported to the caller as an error code; these three are not.
    return type == QDBusError::NoReply || type == QDBusError::Timeout ||
           type == QDBusError::TimedOut;
}

// The desktop's notification settings, in order of preference: program and its argument.
struct SettingsApp {
    const char* program;
    const char* argument;
};
// Tried from the top, so the GNOME program wins where both are installed.
constexpr SettingsApp kSettingsApps[] = {
    {"gnome-control-center", "notifications"},
    {"systemsettings", "kcm_notifications"},
};

} // namespace

Notifier::Notifier(std::filesystem::path executable, std::string identifier, QObject* parent)
    : QObject(parent),
      installed_(notification_settings::installed_at(executable, identifier)) {}

bool Notifier::installed() { return installed_; }

void Notifier::show(Notification n, Delivered done) {
    QMetaObject::invokeMethod(
        this, [this, n = std::move(n), done = std::move(done)]() mutable {
            send_on_main(std::move(n), std::move(done));
        },
        Qt::QueuedConnection);
}

void Notifier::send_on_main(Notification n, Delivered done) {
    // Empty until the capabilities reply has arrived; then it holds true or false for the rest of
    // this object's life.
    if (markup_) {
        notify(n, std::move(done));
        return;
    }
    waiting_.emplace_back(std::move(n), std::move(done));
    // One question is enough: requests that arrive while it is open just join the list.
    if (asking_)
        return;
    asking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(method("GetCapabilities"), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusMessage reply = w->reply();
        w->deleteLater();
        bool markup = false;
        // An error reply or an unexpected signature counts as no markup, so waiting notifications
        // still go out, unescaped.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == "as")
            markup = reply.arguments().value(0).toStringList().contains("body-markup");
        // Has to be set before the waiting list is sent, because notify dereferences it.
        markup_ = markup;
        asking_ = false;
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& [note, done] : waiting)
            notify(note, std::move(done));
    });
}

void Notifier::notify(const Notification& n, Delivered done) {
    // Requires markup_ to be set. A server that parses markup would read "a < b" as the start of a
    // tag, so the text is escaped for it; one that does not would show the escapes literally.
    const std::string body = *markup_ ? notification_settings::escape_markup(n.body) : n.body;
    QVariantMap hints;
    if (n.sound)
        hints.insert("sound-name", QString::fromLatin1(kSoundName));
    else
        hints.insert("suppress-sound", true);
    QDBusMessage call = method("Notify");
    // The argument types must match the bus signature exactly, hence 0u and qint32. Id 0 asks for
    // a new notification instead of replacing one, and -1 leaves the display time to the server.
    call << QString::fromLatin1(kAppName) << 0u << QString() << QString::fromStdString(n.title)
         << QString::fromStdString(body) << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* w) {
                const QDBusMessage reply = w->reply();
                w->deleteLater();
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    const auto type = QDBusError(reply).type();
                    // When no answer came, done is dropped uncalled and the core's own wait runs
                    // out.
                    if (!no_answer(type))
                        done(qz::unexpected(static_cast<std::int64_t>(type)));
                    return;
                }
                // A successful reply carries one unsigned id; anything else is reported as an
                // invalid signature.
                if (reply.signature() != "u") {
                    done(qz::unexpected(static_cast<std::int64_t>(QDBusError::InvalidSignature)));
                    return;
                }
                done({});
            });
}

std::string Notifier::permission(bool /*request: there is no prompt to show here*/) {
    if (!installed_)
        return "unknown";
    // Blocks the calling thread for up to 5 s. Any valid reply shows that a notification server is
    // running, which is all that "enabled" stands for.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        method("GetServerInformation"), QDBus::Block, kProbeTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? "enabled" : "unknown";
}

Status Notifier::open_settings() {
    for (const auto& app : kSettingsApps) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(app.program));
        if (program.isEmpty())
            continue;
        // A program that is found but fails to start moves the search on to the next entry.
        if (QProcess::startDetached(program, {QString::fromLatin1(app.argument)}))
            return ok();
    }
    return failed("no notification settings found");
}

Status Notifier::play_sound() {
    sound_.play(kSoundName);
    return ok();
}

} // namespace qz::desktop::platform::qt
