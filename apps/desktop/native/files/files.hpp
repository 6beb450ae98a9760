#pragma once
// The file registry: files the user picked, dropped or pasted, known to the page by token,
// the bookkeeping of every transfer, and the picture preview cache. One per process, not tied
// to a login. Thread-safe: four tables, each behind its own short lock; only `resolve` holds
// two, `picked` before `staging`.

#include "files/picked.hpp"
#include "files/preview_cache.hpp"
#include "files/task.hpp"
#include "paste/paste.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/transfer.hpp"
#include "qz/protocol/uuid.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::desktop {

inline constexpr std::string_view kTransferEvent = "transfer://event";
inline constexpr std::string_view kDownloadDone = "다운로드 완료";
inline constexpr std::string_view kTokenUnknown = "선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요.";

// One transfer's bookkeeping.
struct Transfer {
    std::string name;                          // set by "started"
    std::optional<std::filesystem::path> path; // a download's destination
    std::optional<files::AbortHandle> abort;   // the task moving the data
    std::optional<protocol::transfer::TransferDirection> direction;
    // The abort handle follows "started": a cancel in between is kept and honoured on arrival.
    bool abort_follows = false;
    bool abort_requested = false;
};

// Where events go: the page, and a native notification for finished receives. Installed once
// at start-up; until then events are only booked.
struct FilesOutlet {
    std::function<void(std::string_view event, std::string payload)> emit;
    std::function<void(std::string title, std::string body)> notify;
};

class Files {
public:
    using Resolved = std::pair<std::filesystem::path, PickedFile>;

    void attach(FilesOutlet outlet);

    // Registers the regular files among `paths` (links followed; folders, devices and vanished
    // paths skipped), in order, each under a new token. More than 500 entries are dropped first.
    std::vector<PickedFile> register_files(const std::vector<std::filesystem::path>& paths);
    // Every token's file (picked, or a finished paste), or kTokenUnknown.
    Result<std::vector<Resolved>, std::string> resolve(const std::vector<protocol::Uuid>& tokens) const;
    // Drops the tokens; staged pastes among them lose their files.
    void forget(const std::vector<protocol::Uuid>& tokens);
    // At sign-out: tokens and pastes dropped, running transfers aborted (finished downloads stay
    // openable), previews forgotten.
    void clear();

    // Paste staging under its lock.
    template <class F> auto with_staging(F&& f) {
        std::lock_guard g(staging_mutex_);
        return std::forward<F>(f)(staging_);
    }

    void track(const protocol::Uuid& id, Transfer transfer);
    void set_abort(const protocol::Uuid& id, files::AbortHandle handle);
    // Aborts the transfer's task; false when there is none (peer-to-peer receives).
    bool abort(const protocol::Uuid& id);
    void set_path(const protocol::Uuid& id, std::filesystem::path path);
    // The destination of a finished download while a regular file is there.
    std::optional<std::filesystem::path> downloaded_path(const protocol::Uuid& transfer) const;

    // Books the event, notifies a finished receive, forwards it to the page.
    void emit(protocol::transfer::TransferEvent event);

    files::PreviewCache::Hit preview(const protocol::Uuid& id) const;
    void keep_preview(const protocol::Uuid& id, files::SharedBytes bytes, std::string content_type);
    // Forgets the cached previews, so no picture reaches another user without the server's check.
    void clear_previews();

private:
    FilesOutlet outlet() const;

    mutable std::mutex outlet_mutex_;
    FilesOutlet outlet_;
    mutable std::mutex picked_mutex_;
    std::map<protocol::Uuid, Resolved> picked_;
    mutable std::mutex staging_mutex_;
    paste::Staging staging_;
    mutable std::mutex transfers_mutex_;
    std::map<protocol::Uuid, Transfer> transfers_;
    mutable std::mutex previews_mutex_;
    files::PreviewCache previews_;
};

} // namespace qz::desktop
