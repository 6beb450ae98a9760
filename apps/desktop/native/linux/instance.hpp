#pragma once
// One running instance per user. The first start holds a lock file and, once its event loop
// exists, a local socket in the user's runtime folder; a second start finds the lock held,
// knocks on the socket and ends. The lock makes two simultaneous starts safe (one wins), a lock
// left by a dead process is taken over and its stale socket removed. Nothing is read from a
// connection: a knock is all a second start says.

#include "platform/instance.hpp"

#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

namespace qz::desktop::platform::qt {

class LocalInstance final : public platform::SingleInstance {
public:
    // `runtime_dir`: $XDG_RUNTIME_DIR, else the temporary folder; names carry the user id.
    LocalInstance(QString runtime_dir, QString identifier);
    ~LocalInstance() override;

    qz::Result<Role, std::string> claim(HandOver on_second_start) override;
    // Primary only, once the QApplication exists: starts taking knocks.
    qz::Result<void, std::string> listen();
    // Just before this process executes the updated program in its place: the lock and the
    // socket name go, so the new program (the same process id) becomes the primary instead of
    // knocking on itself. Any thread; file operations only.
    void release_for_exec();

    QString lock_path() const { return base_ + ".lock"; }
    QString socket_path() const { return base_ + ".sock"; }

private:
    // A primary that holds the lock but is not listening yet (still starting) is waited for.
    static constexpr std::chrono::milliseconds kKnockDeadline{10'000};

    qz::Result<Role, std::string> knock();

    QString base_;
    HandOver on_second_start_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

// $XDG_RUNTIME_DIR when it names a folder, else the temporary folder.
QString runtime_dir();

} // namespace qz::desktop::platform::qt
