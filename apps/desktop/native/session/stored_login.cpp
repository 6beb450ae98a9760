/*
 * Stores a sign-in in two halves: a small file in the configuration folder holds a random id, and
 * the credential store holds the server address and token under that id. Saving clears the
 * previous login first, then writes the credential and after it the id file; loading follows the
 * same link from file to credential. Files are replaced through a temporary file and a rename. The
 * last server address is kept apart in its own file, so it survives clearing the login.
 */
#include "session/stored_login.hpp"

#include "app/logging.hpp"
#include "qz/protocol/text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qz::desktop::session {

namespace fs = std::filesystem;

namespace {

LoginError file_error(const std::error_code& ec) { return LoginError{ec.message()}; }
LoginError errno_error() { return file_error(std::error_code(errno, std::generic_category())); }

// The whole file; ENOENT reported as such so callers can tell "not there" apart.
Result<std::string, std::error_code> read_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return unexpected(std::error_code(errno, std::generic_category()));
    std::string data;
    char buffer[4096];
    for (;;) {
        // A read interrupted by a signal is retried. For other errors the code is taken before
        // close, which may overwrite errno.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::error_code ec(errno, std::generic_category());
            ::close(fd);
            return unexpected(ec);
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

Result<fs::path, LoginError> folder_of(const LoginPlace& place) {
    if (!place.folder)
        return unexpected(LoginError{place.folder.error()});
    return *place.folder;
}

} // namespace

Result<void, std::string> Credential::set(std::string_view secret) const {
    return store_->set(service_, account_, secret);
}
Result<std::optional<std::string>, std::string> Credential::get() const {
    return store_->get(service_, account_);
}
Result<bool, std::string> Credential::remove() const {
    return store_->remove(service_, account_);
}

// The detail passed in is dropped: whatever went wrong in the store, the caller gets the same
// fixed message.
LoginError vault_error(std::string_view) { return LoginError{std::string(kVaultUnavailable)}; }

// The id in text form is the account name and the place's service the service name, so an entry
// can be found again only by someone who has the id.
Result<Credential, LoginError> credential(const LoginPlace& place, const protocol::Uuid& id) {
    if (!place.store)
        return unexpected(vault_error("no credential store"));
    return Credential(*place.store, place.service, protocol::to_string(id));
}

// A file that is already gone counts as success, so clearing twice is harmless.
Result<void, LoginError> remove_session(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec); // false without error when it did not exist
    if (ec)
        return unexpected(file_error(ec));
    return {};
}

// Readers of the path see the old content or the new, not a half-written file: the bytes go to a
// temporary file that replaces the target in one rename. Missing parent folders are created.
Result<void, LoginError> write_private(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec)
            return unexpected(file_error(ec));
    }
    const auto id = protocol::to_string(protocol::uuid_v4());
    fs::path temp = path;
    // The temporary file sits in the target's own folder because a rename cannot cross file
    // systems. For "a.bin" and an id starting 1f2e3d4c the name is ".a.bin.tmp-1f2e3d4c"; O_EXCL
    // below makes an existing file of that name an error instead of reusing it.
    temp.replace_filename("." + path.filename().string() + ".tmp-" + id.substr(0, 8));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return unexpected(errno_error());
    // For failures while fd is still open. The error is built as the argument, before close and
    // unlink can change errno.
    auto fail = [&](LoginError e) -> Result<void, LoginError> {
        ::close(fd);
        ::unlink(temp.c_str());
        return unexpected(std::move(e));
    };
    // The umask can only narrow 0600, but a private file must be exactly that.
    if (::fchmod(fd, 0600) != 0)
        return fail(errno_error());
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno_error());
        }
        written += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that the new name does not come to stand for data that has not
    // reached the disk.
    if (::fsync(fd) != 0)
        return fail(errno_error());
    // The fail helper is not used from here on: it would close fd a second time, and that number
    // may by then belong to a file opened by another thread.
    if (::close(fd) != 0) {
        const auto e = errno_error();
        ::unlink(temp.c_str());
        return unexpected(e);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const auto e = errno_error();
        ::unlink(temp.c_str());
        return unexpected(e);
    }
    return {};
}

Result<void, LoginError> write_private(const fs::path& path, std::string_view text) {
    return write_private(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                         text.size()));
}

// Has side effects although it reads: it deletes the legacy session file each time, and an error
// there ends the call. No id file gives an empty optional, not an error.
Result<std::optional<protocol::Uuid>, LoginError> saved_id(const fs::path& folder) {
    if (auto r = remove_session(folder / kLegacySessionFile); !r)
        return unexpected(std::move(r).error());
    const fs::path id_file = folder / kSessionIdFile;
    auto data = read_file(id_file);
    if (!data) {
        if (data.error() == std::errc::no_such_file_or_directory)
            return std::optional<protocol::Uuid>{};
        return unexpected(file_error(data.error()));
    }
    protocol::Uuid id;
    // The file holds the 16 raw bytes of the id. Any other length, say 15 or an empty file, is
    // treated as damage: the file is deleted and the result is the same as having no login.
    if (data->size() != id.bytes.size()) {
        if (auto r = remove_session(id_file); !r)
            return unexpected(std::move(r).error());
        return std::optional<protocol::Uuid>{};
    }
    std::copy(data->begin(), data->end(), id.bytes.begin());
    return std::optional<protocol::Uuid>(id);
}

// With no saved id there is nothing to look up, and the credential store is not contacted. That
// lets a sign-in without a stored login work even where no store is available.
Result<void, LoginError> clear_in(const LoginPlace& place, const fs::path& folder) {
    auto id = saved_id(folder);
    if (!id)
        return unexpected(std::move(id).error());
    if (!*id)
        return {};
    // The file goes first: an entry without its file is never looked up again.
    if (auto r = remove_session(folder / kSessionIdFile); !r)
        return r;
    auto entry = credential(place, **id);
    if (!entry)
        return unexpected(std::move(entry).error());
    if (auto r = entry->remove(); !r)
        return unexpected(vault_error(r.error()));
    return {};
}

Result<void, LoginError> save_login(const LoginPlace& place, std::string_view server_url,
                                    std::string token, bool auto_login) {
    auto folder = folder_of(place);
    if (!folder)
        return unexpected(std::move(folder).error());
    // Runs even when auto_login is false, so signing in without it also forgets the earlier login.
    if (auto r = clear_in(place, *folder); !r)
        return r;
    if (auto_login) {
        // A fresh id for each save means the new entry cannot overwrite or be confused with an
        // older one left in the store.
        const protocol::Uuid id = protocol::uuid_v7();
        auto entry = credential(place, id);
        if (!entry)
            return unexpected(std::move(entry).error());
        std::string secret =
            protocol::json::to_json(StoredSession{std::string(server_url), std::move(token)});
        const auto stored = entry->set(secret);
        // Comes before the result is checked, so the success and the failure path both pass
        // through it.
        secret.assign(secret.size(), '\0');
        if (!stored)
            return unexpected(vault_error(stored.error()));
        // The entry was written first, so the id file never points to a credential that was not
        // stored. If the file fails, the entry is taken back, since without the id nothing could
        // find it.
        if (auto r = write_private(*folder / kSessionIdFile, std::span(id.bytes)); !r) {
            (void)entry->remove();
            return r;
        }
    }
    // Only a convenience for the sign-in screen: a failure here must not undo a sign-in.
    if (auto r = write_private(*folder / kLastServerFile, server_url); !r)
        logger("qz_desktop_lib::session")
            ->warn("could not remember the last server error=\"{}\"", r.error().message);
    return {};
}

// An empty optional means nobody is remembered; an error means the login could not be read. In the
// error cases after the id is read, the id file stays, so a later call can try again.
Result<std::optional<StoredSession>, LoginError> load_stored(const LoginPlace& place) {
    auto folder = folder_of(place);
    if (!folder)
        return unexpected(std::move(folder).error());
    auto id = saved_id(*folder);
    if (!id)
        return unexpected(std::move(id).error());
    if (!*id)
        return std::optional<StoredSession>{};
    auto entry = credential(place, **id);
    if (!entry)
        return unexpected(std::move(entry).error());
    auto secret = entry->get();
    if (!secret)
        return unexpected(vault_error(secret.error()));
    if (!*secret) {
        // Removed by hand in the keyring: forget the id as well.
        if (auto r = remove_session(*folder / kSessionIdFile); !r)
            return unexpected(std::move(r).error());
        return std::optional<StoredSession>{};
    }
    std::string& text = **secret;
    if (!protocol::text::is_utf8(text))
        return unexpected(vault_error("secret is not UTF-8"));
    auto record = protocol::json::from_text<StoredSession>(text);
    // The record has its own copies by now, so the raw text can be overwritten, whether or not
    // parsing succeeded.
    text.assign(text.size(), '\0');
    if (!record)
        return unexpected(LoginError{record.error().to_string()});
    return std::optional<StoredSession>(std::move(*record));
}

Result<void, LoginError> clear_stored(const LoginPlace& place) {
    auto folder = folder_of(place);
    if (!folder)
        return unexpected(std::move(folder).error());
    return clear_in(place, *folder);
}

// Failures of any kind, including text that is not UTF-8, simply mean no suggestion, because the
// value is a convenience and no reason to report an error.
std::optional<std::string> last_server(const LoginPlace& place) {
    if (!place.folder)
        return std::nullopt;
    auto data = read_file(*place.folder / kLastServerFile);
    if (!data || !protocol::text::is_utf8(*data))
        return std::nullopt;
    return std::move(*data);
}

} // namespace qz::desktop::session
