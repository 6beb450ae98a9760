/*
 * Replaces the running program's file with a new one and starts it in the same process. begin
 * opens a temporary file and hands it out as a FilePackage; the caller streams bytes into it with
 * write, then install flushes it and renames it over the executable. A package dropped before that
 * removes its temporary file. restart is a separate step that executes whatever then stands at the
 * executable's path.
 */
#include "linux/updater_linux.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::desktop::platform::qt {

namespace {

std::string system_error(int err) { return std::strerror(err); }

// Writes everything or answers the system's reason.
Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal arrived before any byte was written, so the same span is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(system_error(errno));
        // write may take fewer bytes than asked: if 4096 of 10000 go out, the next round offers
        // the remaining 5904.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return ok();
}

// Makes a rename in `folder` durable.
Status sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed(system_error(errno));
    const int rc = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    return rc == 0 ? ok() : failed(system_error(err));
}

class FilePackage final : public SelfUpdate::Package {
public:
    FilePackage(int fd, std::filesystem::path temp, std::filesystem::path target)
        : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
    ~FilePackage() override {
        if (fd_ >= 0) ::close(fd_);
        if (!installed_) ::unlink(temp_.c_str());
    }

    Status write(std::span<const std::uint8_t> bytes) override { return write_all(fd_, bytes); }

    Status install() override {
        // On disk before it is visible under the program's name, and runnable by everyone as
        // the installed program was.
        if (::fsync(fd_) != 0 || ::fchmod(fd_, 0755) != 0) return failed(system_error(errno));
        const int rc = ::close(fd_);
        // Cleared before the result is looked at: Linux releases the descriptor even when close
        // reports an error, and the destructor must not close a number that may since belong to
        // another file.
        fd_ = -1;
        if (rc != 0) return failed(system_error(errno));
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return failed(system_error(errno));
        // Set before the folder is synced, since from here on the temporary name no longer exists,
        // whatever the sync answers.
        installed_ = true;
        return sync_folder(target_.parent_path());
    }

private:
    int fd_;
    std::filesystem::path temp_, target_;
    bool installed_ = false;
};

} // namespace

ExecutableUpdate::ExecutableUpdate(std::filesystem::path executable, std::vector<std::string> argv,
                                   std::function<void()> release)
    : executable_(std::move(executable)), argv_(std::move(argv)), release_(std::move(release)) {}

std::filesystem::path ExecutableUpdate::running_executable() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

qz::Result<std::unique_ptr<SelfUpdate::Package>, std::string> ExecutableUpdate::begin(std::string_view) {
    if (executable_.empty()) return qz::unexpected(std::string("실행 파일의 위치를 알 수 없습니다"));
    // Beside the program, so the final rename stays within one file system; a fresh name that
    // nobody else can have opened (mkstemp creates it exclusively, mode 0600).
    std::string temp = (executable_.parent_path() / ("." + executable_.filename().string() + ".update-XXXXXX")).string();
    // mkostemp replaces the XXXXXX inside `temp` itself, so the string passed to FilePackage below
    // is the real name.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return qz::unexpected(system_error(errno));
    return std::unique_ptr<SelfUpdate::Package>(std::make_unique<FilePackage>(fd, temp, executable_));
}

Status ExecutableUpdate::restart() {
    if (release_) release_();
    std::vector<char*> args;
    // The pointers lead into argv_'s own strings, which stay alive until the exec; the list must
    // end with a null pointer.
    for (auto& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(executable_.c_str(), args.data());
    // Reached only when execv failed, as a successful one does not return.
    return failed(system_error(errno));
}

} // namespace qz::desktop::platform::qt
