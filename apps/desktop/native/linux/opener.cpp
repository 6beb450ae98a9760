#include "linux/opener.hpp"

#include "linux/log.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace qz::desktop::platform::qt {

namespace {

// The file manager answers at once or not at all; a missing one must not hold the caller.
constexpr int kShowItemsTimeoutMs = 5000;

// xdg-open usually hands the file over and exits at once; a generic fallback may keep the
// viewer in front of it, which then counts as opened.
constexpr auto kOpenerExitWait = std::chrono::seconds(5);

// A file: address of the path's own bytes, each byte outside the unreserved set escaped, so a
// name that is not UTF-8 still names the same file.
QString file_uri(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const unsigned char c : path.native()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// Runs xdg-open on the path's exact bytes (no shell, no text conversion).
Status xdg_open(const std::filesystem::path& path) {
    char program[] = "xdg-open";
    std::string arg = path.native();
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    if (const int e = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ); e != 0) {
        return failed(std::string("xdg-open: ") + std::strerror(e));
    }
    auto exited = std::make_shared<std::promise<int>>();
    auto status = exited->get_future();
    std::thread([pid, exited] {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        exited->set_value(st);
    }).detach();
    if (status.wait_for(kOpenerExitWait) != std::future_status::ready) {
        return ok();
    }
    const int st = status.get();
    if (WIFEXITED(st) && WEXITSTATUS(st) == 0) {
        return ok();
    }
    return failed(WIFEXITED(st) ? "xdg-open exited with status " + std::to_string(WEXITSTATUS(st))
                                : std::string("xdg-open was stopped"));
}

Status open(const QUrl& url) {
    if (!url.isValid() || !QDesktopServices::openUrl(url)) {
        return failed("no application opens " + url.toDisplayString().toStdString());
    }
    return ok();
}

} // namespace

Status DesktopOpener::open_url(std::string_view url) {
    return open(
        QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode));
}

Status DesktopOpener::open_path(const std::filesystem::path& path) {
    return xdg_open(path);
}

Status DesktopOpener::reveal(const std::filesystem::path& path) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{file_uri(path)} << QString();
    const QDBusMessage answer =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kShowItemsTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage) {
        return ok();
    }
    shell_log().debug("file manager cannot show items ({}); opening the folder",
                      answer.errorName().toStdString());
    return xdg_open(path.parent_path());
}

} // namespace qz::desktop::platform::qt
