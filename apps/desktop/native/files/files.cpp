/*
 * Keeps picked files, staged pastes, transfers and previews in tables of their own and sends
 * transfer events out through the attached outlet. A path becomes a token in register_files, and
 * resolve turns the token back into a path. A transfer is booked by track or by its started event,
 * and emit then follows it to its end, changing the table first and calling the outlet after the
 * lock is released.
 */
#include "files/files.hpp"

#include "qz/client/files.hpp"
#include "qz/protocol/text.hpp"

#include <sys/stat.h>

namespace qz::desktop {

namespace fs = std::filesystem;
namespace transfer = protocol::transfer;

namespace {

// A picked registry this large is dropped whole before the next registration.
constexpr std::size_t kMaxPicked = 500;

// The last component, bytes that are not UTF-8 replaced by U+FFFD.
std::string display_name(const fs::path& p) {
    const std::string raw = p.filename().string();
    const auto* begin = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* end = begin + raw.size();
    std::string out;
    out.reserve(raw.size());
    for (const auto* at = begin; at < end;) {
        // A length of 0 means no character starts here: one byte is replaced and reading resumes
        // at the next, so the bytes 'a', 0xFF, 'b' become a, U+FFFD, b.
        const std::size_t n = protocol::text::utf8_length(at, end);
        if (n == 0) {
            protocol::text::append_utf8(out, 0xFFFD);
            ++at;
        } else {
            out.append(reinterpret_cast<const char*>(at), n);
            at += n;
        }
    }
    return out;
}

bool regular_file_at(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void Files::attach(FilesOutlet outlet) {
    std::lock_guard g(outlet_mutex_);
    outlet_ = std::move(outlet);
}

// Returns a copy, so that callbacks run without this lock; one that called attach under it would
// deadlock.
FilesOutlet Files::outlet() const {
    std::lock_guard g(outlet_mutex_);
    return outlet_;
}

std::vector<PickedFile> Files::register_files(const std::vector<fs::path>& paths) {
    std::vector<PickedFile> out;
    std::lock_guard g(picked_mutex_);
    // Tested once before the batch, so clearing never hits tokens of the same call. At 500 entries
    // nothing is dropped; at 501 the table is emptied and earlier picked tokens stop resolving.
    if (picked_.size() > kMaxPicked)
        picked_.clear();
    for (const auto& p : paths) {
        struct stat st{};
        if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !p.has_filename())
            continue;
        // Only the name shown to the page is repaired. The path stored beside it keeps its raw
        // bytes, since a repaired one might not open the file.
        std::string name = display_name(p);
        PickedFile f{protocol::uuid_v4(), name, static_cast<std::uint64_t>(st.st_size),
                     client::files::guess_content_type(fs::path(name))};
        picked_.emplace(f.token, Resolved{p, f});
        out.push_back(std::move(f));
    }
    return out;
}

Result<std::vector<Files::Resolved>, std::string>
Files::resolve(const std::vector<protocol::Uuid>& tokens) const {
    // Both locks are held for the whole loop, so all tokens are judged against one state. Code
    // that needs both must take them in this order.
    std::lock_guard picked(picked_mutex_);
    std::lock_guard staging(staging_mutex_);
    std::vector<Resolved> out;
    out.reserve(tokens.size());
    for (const auto& t : tokens) {
        if (auto it = picked_.find(t); it != picked_.end()) {
            out.push_back(it->second);
        } else if (auto ready = staging_.ready(t)) {
            out.push_back(std::move(*ready));
        } else {
            // One unknown token fails the whole call, so a caller never gets a partial list.
            return unexpected(std::string(kTokenUnknown));
        }
    }
    return out;
}

void Files::forget(const std::vector<protocol::Uuid>& tokens) {
    {
        // The two locks are taken in turn and never together, so this order cannot deadlock with
        // resolve, which nests them the other way round.
        std::lock_guard g(staging_mutex_);
        for (const auto& t : tokens)
            staging_.remove(t, false);
    }
    std::lock_guard g(picked_mutex_);
    for (const auto& t : tokens)
        picked_.erase(t);
}

void Files::clear() {
    {
        std::lock_guard g(picked_mutex_);
        picked_.clear();
    }
    {
        // Dropped outside the lock: deleting staged files is disk work.
        paste::Staging old;
        {
            std::lock_guard g(staging_mutex_);
            std::swap(old, staging_);
        }
    }
    {
        std::lock_guard g(transfers_mutex_);
        // Entries stay in the table: downloaded_path still needs the finished ones, and an aborted
        // task's final event still finds its own.
        for (auto& [id, t] : transfers_)
            if (t.abort)
                t.abort->abort();
    }
    clear_previews();
}

void Files::track(const protocol::Uuid& id, Transfer t) {
    std::lock_guard g(transfers_mutex_);
    // Replaces an existing entry whole, including a name, path or handle already booked under this
    // id.
    transfers_.insert_or_assign(id, std::move(t));
}

void Files::set_abort(const protocol::Uuid& id, files::AbortHandle handle) {
    std::lock_guard g(transfers_mutex_);
    // A handle for an id that is not in the table is dropped; no entry is made for it.
    if (auto it = transfers_.find(id); it != transfers_.end()) {
        it->second.abort = std::move(handle);
        if (it->second.abort_requested)
            it->second.abort->abort();
    }
}

bool Files::abort(const protocol::Uuid& id) {
    std::lock_guard g(transfers_mutex_);
    auto it = transfers_.find(id);
    if (it == transfers_.end())
        return false;
    if (it->second.abort) {
        it->second.abort->abort();
        return true;
    }
    if (!it->second.abort_follows)
        return false;
    // The task has no handle yet. The request is remembered and set_abort carries it out, so the
    // caller already gets true.
    it->second.abort_requested = true;
    return true;
}

void Files::set_path(const protocol::Uuid& id, fs::path path) {
    std::lock_guard g(transfers_mutex_);
    // Unlike set_abort, this creates the entry when the id is new.
    transfers_[id].path = std::move(path);
}

std::optional<fs::path> Files::downloaded_path(const protocol::Uuid& id) const {
    std::optional<fs::path> path;
    {
        std::lock_guard g(transfers_mutex_);
        if (auto it = transfers_.find(id); it != transfers_.end())
            path = it->second.path;
    }
    // The disk is asked after the lock is released, so a slow file system does not hold up other
    // transfers.
    if (!path || !regular_file_at(*path))
        return std::nullopt;
    return path;
}

void Files::emit(transfer::TransferEvent event) {
    std::optional<std::string> received; // the name of a finished receive
    {
        std::lock_guard g(transfers_mutex_);
        const auto& id = transfer::transfer_id(event);
        if (const auto* s = std::get_if<transfer::Started>(&event)) {
            // Fills in an entry made earlier by track, keeping its path and abort handle, or
            // creates one. Other events with an unknown id change nothing here but are still
            // forwarded.
            auto& t = transfers_[id];
            t.direction = s->direction;
            t.name = s->filename;
        } else if (auto it = transfers_.find(id); it != transfers_.end()) {
            auto& t = it->second;
            if (std::holds_alternative<transfer::Completed>(event)) {
                t.abort.reset();
                if (t.direction == transfer::TransferDirection::receive)
                    received = t.name;
            } else if (std::holds_alternative<transfer::Failed>(event) ||
                       std::holds_alternative<transfer::Cancelled>(event)) {
                t.abort.reset();
                // Without its path, a failed or cancelled download can no longer be offered by
                // downloaded_path, even if part of the file is on disk.
                t.path.reset();
            }
        }
    }
    const auto out = outlet();
    if (received && out.notify)
        out.notify(std::string(kDownloadDone), std::move(*received));
    if (out.emit) {
        auto carried = transfer::carry(kTransferEvent, event);
        out.emit(carried.name, std::move(carried.payload));
    }
}

files::PreviewCache::Hit Files::preview(const protocol::Uuid& id) const {
    // The hit shares the cached bytes instead of copying them, so the lock is held briefly and the
    // picture outlives its eviction.
    std::lock_guard g(previews_mutex_);
    return previews_.get(id);
}

void Files::keep_preview(const protocol::Uuid& id, files::SharedBytes bytes, std::string type) {
    std::lock_guard g(previews_mutex_);
    previews_.put(id, std::move(bytes), std::move(type));
}

void Files::clear_previews() {
    std::lock_guard g(previews_mutex_);
    previews_.clear();
}

} // namespace qz::desktop
