/*
 * Collects pasted bytes in files on disk, one per token. Staging::begin creates an empty file and
 * records its announced size, append adds chunks strictly in order, and ready hands the file out
 * once its length on disk matches that size. Each entry's CopyFile owns its file, so erasing the
 * entry deletes the file unless keep was set. prune clears files that no living entry owns, given
 * the paths to spare.
 */
#include "paste/paste.hpp"

#include "app/handle.hpp"
#include "qz/client/files.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::desktop::paste {

namespace fs = std::filesystem;

namespace {

// An announced type is taken over only if it is listed here; otherwise the type is guessed from
// the file name.
constexpr std::array<std::string_view, 5> kPictureTypes{"image/png", "image/bmp", "image/gif",
                                                        "image/jpeg", "image/webp"};

std::string unreadable() {
    return std::string(kUnreadable);
}
std::string unsavable() {
    return std::string(kUnsavable);
}

std::optional<std::uint64_t> length_of(const fs::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace

// The source's path is explicitly emptied, because a moved-from path has no promised value and its
// destructor would otherwise delete the file the new object now owns.
CopyFile::CopyFile(CopyFile&& o) noexcept
    : keep(o.keep), path_(std::exchange(o.path_, {})), file_(std::move(o.file_)) {}

CopyFile::~CopyFile() {
    if (!keep && !path_.empty())
        ::unlink(path_.c_str());
}

Result<fs::path, std::string> directory(const AppHandle& app, const protocol::Uuid& user) {
    if (app.settings.cache_dir.empty())
        return unexpected(unsavable());
    return app.settings.cache_dir / "clipboard" / protocol::to_string(user);
}

void prune(const fs::path& folder, const std::vector<fs::path>& keep) {
    // Matching is by path value, not by file identity, so the kept paths must be spelled as the
    // iterator gives them: `folder` followed by the name.
    const std::set<fs::path> kept(keep.begin(), keep.end());
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const auto& path = it->path();
        if (!protocol::parse_uuid(path.filename().string()) || kept.contains(path))
            continue;
        // unlink, not remove: a folder under a UUID name is never taken away.
        ::unlink(path.c_str());
    }
}

Result<protocol::Uuid, std::string> Staging::begin(const fs::path& folder, std::string_view name,
                                                   std::uint64_t size, std::string_view content_type) {
    // An empty paste is refused, and so is an eleventh entry while ten are still held.
    if (size == 0 || entries_.size() >= kMaxStaged)
        return unexpected(unreadable());
    const auto token = protocol::uuid_v4();
    std::string safe = client::files::safe_local_name(name);
    std::string type = std::find(kPictureTypes.begin(), kPictureTypes.end(), content_type) != kPictureTypes.end()
                           ? std::string(content_type)
                           : client::files::guess_content_type(fs::path(safe));
    // Named by the token alone, so the pasted name stays out of the path and prune can recognise
    // the file by its UUID.
    const fs::path path = folder / protocol::to_string(token);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return unexpected(unsavable());
    // O_EXCL makes an existing name an error rather than reusing its file, and 0600 keeps other
    // users out. The descriptor is closed at once; append opens the file anew for each chunk.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return unexpected(unsavable());
    ::close(fd);
    entries_.emplace(token, CopyFile(path, PickedFile{token, std::move(safe), size, std::move(type)}));
    return token;
}

Result<void, std::string> Staging::append(const protocol::Uuid& token, std::uint64_t offset,
                                          std::span<const std::uint8_t> chunk) {
    const auto it = entries_.find(token);
    if (it == entries_.end())
        return unexpected(unreadable());
    const std::uint64_t size = it->second.file().size;
    // The offset is checked before the subtraction, which therefore cannot wrap, and no sum can
    // overflow. With size 100 and offset 90, a chunk of up to 10 bytes passes.
    if (chunk.empty() || chunk.size() > kMaxChunk || offset > size || chunk.size() > size - offset)
        return unexpected(unreadable());
    const int fd = ::open(it->second.path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return unexpected(unsavable());
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return unexpected(unsavable());
    }
    // The file's own length is the record of progress. After 4096 bytes only offset 4096 is
    // accepted, so a repeated, skipped or reordered chunk is refused before anything is written.
    if (static_cast<std::uint64_t>(st.st_size) != offset) {
        ::close(fd);
        return unexpected(unreadable());
    }
    std::size_t done = 0;
    while (done < chunk.size()) {
        const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return unexpected(unsavable());
        }
        done += static_cast<std::size_t>(n);
    }
    // close can still report a write error that was held back, so its result counts.
    if (::close(fd) != 0)
        return unexpected(unsavable());
    return {};
}

std::optional<std::pair<fs::path, PickedFile>> Staging::ready(const protocol::Uuid& token) const {
    const auto it = entries_.find(token);
    if (it == entries_.end())
        return std::nullopt;
    // Read from disk on each call, so a file that is incomplete or has vanished is not handed out.
    const auto length = length_of(it->second.path());
    if (!length || *length != it->second.file().size)
        return std::nullopt;
    return std::pair{it->second.path(), it->second.file()};
}

bool Staging::remove(const protocol::Uuid& token, bool keep) {
    const auto it = entries_.find(token);
    if (it == entries_.end())
        return false;
    // Must come before the erase, which runs the destructor that reads it.
    it->second.keep = keep;
    entries_.erase(it);
    return true;
}

std::vector<fs::path> Staging::paths() const {
    std::vector<fs::path> out;
    for (const auto& [token, copy] : entries_)
        out.push_back(copy.path());
    return out;
}

} // namespace qz::desktop::paste
