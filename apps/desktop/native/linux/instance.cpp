/*
 * Decides by a lock file whether this process is the primary, and lets later starts wake it
 * through a local socket. claim comes first: it either keeps the lock or knocks on the primary's
 * socket and reports secondary. listen needs the lock from claim and turns each connection into a
 * call of the stored hand-over callback.
 */
#include "linux/instance.hpp"

#include "linux/log.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <unistd.h>

namespace qz::desktop::platform::qt {

namespace {

constexpr std::chrono::milliseconds kRetryPause{50};

} // namespace

QString runtime_dir() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
        return dir;
    }
    return QDir::tempPath();
}

// With folder /run/user/1000, identifier app and user id 1000 the lock is
// /run/user/1000/app-1000.lock and the socket ends in .sock beside it.
LocalInstance::LocalInstance(QString runtime_dir, QString identifier)
    : base_(runtime_dir + "/" + identifier + "-" + QString::number(::getuid())) {}

LocalInstance::~LocalInstance() {
    if (server_) {
        server_->close();
    }
}

qz::Result<SingleInstance::Role, std::string> LocalInstance::claim(HandOver on_second_start) {
    on_second_start_ = std::move(on_second_start);
    lock_ = std::make_unique<QLockFile>(lock_path());
    // A lock is stale only when its process is gone, never by age: the program runs for days.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        return Role::primary;
    }
    // Only "held by another process" leads to a knock; a folder that cannot be written, for
    // example, is an error of its own.
    if (lock_->error() != QLockFile::LockFailedError) {
        return qz::unexpected("cannot create the instance lock " + lock_path().toStdString());
    }
    lock_.reset();
    return knock();
}

qz::Result<SingleInstance::Role, std::string> LocalInstance::knock() {
    QDeadlineTimer deadline(kKnockDeadline);
    // A refused connection returns at once while the primary is still starting, so the loop pauses
    // and retries until the deadline shared by all attempts has passed.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socket_path(), QIODevice::WriteOnly);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.write("show\n");
            socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
            socket.disconnectFromServer();
            return Role::secondary;
        }
        if (deadline.hasExpired()) {
            return qz::unexpected(std::string("the running instance does not answer"));
        }
        QThread::msleep(static_cast<unsigned long>(kRetryPause.count()));
    }
}

void LocalInstance::release_for_exec() {
    if (lock_) {
        lock_->unlock();
    }
    QFile::remove(socket_path());
}

qz::Result<void, std::string> LocalInstance::listen() {
    // Without the lock, the removal below could take away the socket of a live primary.
    if (!lock_) {
        return qz::unexpected(std::string("not the primary instance"));
    }
    // A socket left by a process that died holding the lock we now hold.
    QLocalServer::removeServer(socket_path());
    server_ = std::make_unique<QLocalServer>();
    // Only processes of the same user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket_path())) {
        return qz::unexpected("cannot listen on " + socket_path().toStdString() + ": " +
                              server_->errorString().toStdString());
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        // One signal can stand for several waiting connections, so the queue is drained.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            socket->abort(); // the payload is ignored
            socket->deleteLater();
            shell_log().debug("second start handed over");
            if (on_second_start_) {
                on_second_start_({}, {});
            }
        }
    });
    return {};
}

} // namespace qz::desktop::platform::qt
