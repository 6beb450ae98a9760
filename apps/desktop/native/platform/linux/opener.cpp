/*
 * Hands addresses and files to the desktop. Both become a QUrl and go through one helper that
 * turns Qt's yes or no into a Status; showing a file asks the file manager over D-Bus first and
 * falls back to that helper with the parent folder.
 */
#include "platform/linux/opener.hpp"

#include "platform/linux/log.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace qz::desktop::platform::qt {

namespace {

// The file manager answers at once or not at all; a missing one must not hold the caller.
constexpr int kShowItemsTimeoutMs = 5000;

QUrl local_url(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

Status open(const QUrl& url) {
    if (!url.isValid() || !QDesktopServices::openUrl(url)) {
        return failed("no application opens " + url.toDisplayString().toStdString());
    }
    return ok();
}

} // namespace

Status DesktopOpener::open_url(std::string_view url) {
    // Strict parsing leaves a malformed address invalid instead of repairing it, so the helper
    // refuses it before Qt tries to open it.
    return open(
        QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode));
}

Status DesktopOpener::open_path(const std::filesystem::path& path) {
    return open(local_url(path));
}

Status DesktopOpener::reveal(const std::filesystem::path& path) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{local_url(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage answer =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kShowItemsTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage) {
        return ok();
    }
    shell_log().debug("file manager cannot show items ({}); opening the folder",
                      answer.errorName().toStdString());
    // Success here means that the folder was opened, not that the file is selected.
    return open(local_url(path.parent_path()));
}

} // namespace qz::desktop::platform::qt
