#pragma once
// Transfers the desktop starts: uploads to the server one file at a time, downloads into the
// Downloads folder, and peer-to-peer receives handed to the engine. Each reports "started",
// "progress"... and one of "completed", "failed", "cancelled" through Files::emit.

#include "files/files.hpp"
#include "qz/client/api.hpp"
#include "qz/protocol/models/attachment.hpp"

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::files {

inline constexpr std::string_view kUploadCancelled = "업로드를 취소했습니다";
inline constexpr std::string_view kNoDownloadsFolder = "다운로드 폴더를 찾을 수 없습니다: ";
inline constexpr std::string_view kCannotMakeDownloadsFolder = "다운로드 폴더를 만들 수 없습니다: ";
inline constexpr std::string_view kCannotCreateFile = "파일을 만들 수 없습니다: ";

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The per-chunk callback of one transfer: the first report at once, then at most one per
// 200 ms, and always the one that reaches the total.
class ProgressEmitter {
public:
    ProgressEmitter(std::shared_ptr<Files> files, protocol::Uuid id, std::uint64_t total,
                    Clock clock = std::chrono::steady_clock::now);
    void operator()(std::uint64_t bytes);

private:
    struct State {
        std::mutex mutex;
        std::chrono::steady_clock::time_point last;
    };
    std::shared_ptr<Files> files_;
    protocol::Uuid id_;
    std::uint64_t total_;
    Clock clock_;
    std::shared_ptr<State> state_;
};

// The body of one upload task.
boost::asio::awaitable<Result<protocol::Attachment, client::ClientError>>
upload_one(client::ApiClient api, protocol::Uuid channel, std::filesystem::path path,
           std::string name, std::string content_type, std::function<void(std::uint64_t)> progress);

// The task body of one upload, given the per-chunk callback it must call.
using UploadBody = std::function<boost::asio::awaitable<Result<protocol::Attachment, client::ClientError>>(
    std::function<void(std::uint64_t)> progress)>;

// One upload as its own abortable task, tracked under `id` with its "started" (naming
// `file_id`), progress (then `also`, when given) and ending events; the attachment, or
// "{name}: {error}" / kUploadCancelled. `abortable` gets the task's handle once the registry
// holds it, for a caller whose own reasons to abort may have come earlier.
boost::asio::awaitable<Result<protocol::Attachment, std::string>>
upload_tracked(const AppHandle& app, const protocol::Uuid& id, const PickedFile& file,
               const protocol::Uuid& file_id, UploadBody body,
               std::function<void(std::uint64_t)> also = {},
               std::function<void(const AbortHandle&)> abortable = {});

// Uploads the files one after the other, each as its own abortable task; the attachment ids
// in order, or "{name}: {error}" / kUploadCancelled at the first that does not complete.
boost::asio::awaitable<Result<std::vector<protocol::Uuid>, std::string>>
upload_all(AppHandle& app, client::ApiClient api, protocol::Uuid channel,
           std::vector<Files::Resolved> files);

// The Downloads folder, created if missing.
Result<std::filesystem::path, std::string> downloads_dir(const AppHandle& app);
// A free destination for `name` in `folder`, its partial file created exclusively.
Result<std::filesystem::path, std::string> reserve_destination(const std::filesystem::path& folder,
                                                               std::string_view name);

// Reserves the destination, emits "started" and spawns the download and its watcher; the
// transfer id, or the folder or reservation failure (then nothing was emitted or left).
Result<protocol::Uuid, std::string> start_download(const AppHandle& app, client::ApiClient api,
                                                   const protocol::Attachment& attachment,
                                                   client::DownloadSource source);

// Reserves the destination and hands it to the engine (`receive` returns the engine's
// transfer id; the engine emits the events); the destination is booked for opening later.
using Receive = std::function<protocol::Uuid(std::filesystem::path destination)>;
Result<protocol::Uuid, std::string> start_p2p_receive(AppHandle& app, const std::string& filename,
                                                      const Receive& receive);

} // namespace qz::desktop::files
