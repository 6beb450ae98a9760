/*
 * Runs uploads, downloads and peer-to-peer receives, and reports uploads and downloads through the
 * shared `Files` registry. An upload or download is booked there first, then announced as started,
 * then spawned as an abortable `Task` whose handle goes back to the registry. The upload coroutine
 * joins its task itself and turns the outcome into the ending event, while a download returns its
 * id straight away and leaves the join to a detached watcher. Downloads and receives reserve their
 * destination before they touch the registry, so a folder or reservation failure is only a
 * returned error.
 */
#include "files/transfers.hpp"

#include "app/handle.hpp"
#include "qz/client/files.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <exception>
#include <system_error>
#include <unistd.h>

namespace qz::desktop::files {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace transfer = protocol::transfer;
using client::ClientError;

namespace {

constexpr std::chrono::milliseconds kProgressEvery{200};

transfer::Started started(const protocol::Uuid& id, transfer::TransferDirection direction,
                          std::string filename, std::uint64_t total, const protocol::Uuid& file) {
    return transfer::Started{id, transfer::TransferMode::server, direction, std::move(filename),
                             total, std::nullopt, file};
}

} // namespace

// Copies of an emitter share one `State`, so the throttle holds across the copies that
// `std::function` and the task bodies make.
ProgressEmitter::ProgressEmitter(std::shared_ptr<Files> files, protocol::Uuid id,
                                 std::uint64_t total, Clock clock)
    : files_(std::move(files)), id_(id), total_(total), clock_(std::move(clock)),
      state_(std::make_shared<State>()) {
    // Backdated by one full interval, so the first report is already 200 ms away from `last` and
    // passes.
    state_->last = clock_() - kProgressEvery;
}

void ProgressEmitter::operator()(std::uint64_t bytes) {
    {
        std::lock_guard g(state_->mutex);
        const auto now = clock_();
        // With a total of 1000, partial reports at 0, 150 and 200 ms send the first and the third;
        // 1000 bytes at 210 ms still goes out because it equals the total.
        if (bytes != total_ && now - state_->last < kProgressEvery)
            return;
        state_->last = now;
    }
    // Emitted after the lock is released, so the registry's work does not run under this mutex.
    files_->emit(transfer::Progress{id_, bytes, total_});
}

// The parameters are taken by value so that the coroutine frame owns them while the upload is
// suspended.
asio::awaitable<Result<protocol::Attachment, ClientError>>
upload_one(client::ApiClient api, protocol::Uuid channel, fs::path path, std::string name,
           std::string content_type, std::function<void(std::uint64_t)> progress) {
    auto done = co_await api.upload_file(channel, path, std::move(name), std::move(content_type),
                                         std::move(progress));
    co_return done;
}

// The reference parameters are not copied into the coroutine frame: what they name must live until
// the awaitable has finished.
asio::awaitable<Result<protocol::Attachment, std::string>>
upload_tracked(const AppHandle& app, const protocol::Uuid& id, const PickedFile& file,
               const protocol::Uuid& file_id, UploadBody body, std::function<void(std::uint64_t)> also,
               std::function<void(const AbortHandle&)> abortable) {
    const auto& registry = app.state.files;
    // Booked before the task exists, so the entry is there when `set_abort` stores the handle and
    // when the first progress arrives.
    registry->track(id, Transfer{{}, std::nullopt, std::nullopt, std::nullopt, true});
    registry->emit(started(id, transfer::TransferDirection::send, file.name, file.size, file_id));
    ProgressEmitter emitter(registry, id, file.size);
    std::function<void(std::uint64_t)> progress = emitter;
    // The wrapper holds a copy of the emitter with the same throttle state; `also` gets each call,
    // including those the emitter drops.
    if (also)
        progress = [emitter, also = std::move(also)](std::uint64_t bytes) mutable {
            emitter(bytes);
            also(bytes);
        };
    auto task = Task<Result<protocol::Attachment, ClientError>>::spawn(app.executor, body(std::move(progress)));
    registry->set_abort(id, task.handle());
    if (abortable)
        abortable(task.handle());
    auto outcome = co_await task.join();
    // The outcome has two layers: empty means the task was aborted or its body threw, a held error
    // means the upload failed, and `**outcome` is the attachment.
    if (!outcome) {
        registry->emit(transfer::Cancelled{id});
        co_return unexpected(std::string(kUploadCancelled));
    }
    if (!*outcome) {
        const std::string text = outcome->error().display();
        registry->emit(transfer::Failed{id, text});
        co_return unexpected(file.name + ": " + text);
    }
    registry->emit(transfer::Completed{id});
    co_return std::move(**outcome);
}

asio::awaitable<Result<std::vector<protocol::Uuid>, std::string>>
upload_all(AppHandle& app, client::ApiClient api, protocol::Uuid channel,
           std::vector<Files::Resolved> files) {
    std::vector<protocol::Uuid> ids;
    for (auto& [path, file] : files) {
        // Capturing by reference works because the upload is awaited within this iteration, and
        // `upload_one` copies what it needs into its own frame.
        auto body = [&api, &channel, &path, &file](std::function<void(std::uint64_t)> progress) {
            return upload_one(api, channel, path, file.name, file.content_type, std::move(progress));
        };
        // The transfer gets a fresh id, while the token of the picked file is what the started
        // event names as the file.
        auto done = co_await upload_tracked(app, protocol::uuid_v4(), file, file.token, body);
        // The first failure ends the batch: if the third of five files fails, the two collected
        // ids are dropped and the last two files are never started.
        if (!done)
            co_return unexpected(std::move(done).error());
        ids.push_back(done->id);
    }
    co_return ids;
}

Result<fs::path, std::string> downloads_dir(const AppHandle& app) {
    const fs::path& dir = app.settings.downloads_dir;
    if (dir.empty())
        return unexpected(std::string(kNoDownloadsFolder) + "HOME is not set");
    std::error_code ec;
    // The error-code overload reports through `ec` instead of throwing; a folder that already
    // exists is no error.
    fs::create_directories(dir, ec);
    if (ec)
        return unexpected(std::string(kCannotMakeDownloadsFolder) + ec.message());
    return dir;
}

Result<fs::path, std::string> reserve_destination(const fs::path& folder, std::string_view name) {
    auto reserved = client::files::reserve_path(folder, name);
    if (!reserved)
        return unexpected(std::string(kCannotCreateFile) + reserved.error().message());
    return std::move(*reserved);
}

Result<protocol::Uuid, std::string> start_download(const AppHandle& app, client::ApiClient api,
                                                   const protocol::Attachment& attachment,
                                                   client::DownloadSource source) {
    auto folder = downloads_dir(app);
    if (!folder)
        return unexpected(std::move(folder).error());
    auto destination = reserve_destination(*folder, attachment.filename);
    if (!destination)
        return unexpected(std::move(destination).error());

    const auto& registry = app.state.files;
    const auto id = protocol::uuid_v4();
    registry->track(id, Transfer{{}, *destination, std::nullopt, std::nullopt, true});
    registry->emit(started(id, transfer::TransferDirection::receive, attachment.filename,
                           attachment.size, attachment.id));

    // Captures nothing and takes its values as parameters: the coroutine frame then owns them,
    // whereas captures would die with the lambda when `start_download` returns, with the download
    // still running.
    auto body = [](std::shared_ptr<Files> registry, client::ApiClient api, client::DownloadSource source,
                   fs::path destination, protocol::Uuid id,
                   std::uint64_t total) -> asio::awaitable<bool> {
        ProgressEmitter progress(registry, id, total);
        auto done = co_await api.download_attachment(source, destination, progress);
        const bool stopped = co_await aborted();
        if (stopped) {
            // The watcher reports it; a rename that won the race is undone, so a cancelled
            // download leaves nothing behind.
            if (done)
                ::unlink(destination.c_str());
            co_return false;
        }
        if (done) {
            registry->emit(transfer::Completed{id});
        } else {
            ::unlink(client::files::part_path(destination).c_str());
            registry->emit(transfer::Failed{id, done.error().display()});
        }
        // The value itself is not read; its presence tells the watcher that the ending event has
        // already been sent.
        co_return true;
    };
    auto task = Task<bool>::spawn(app.executor,
                                  body(registry, std::move(api), std::move(source), *destination, id,
                                       attachment.size));
    registry->set_abort(id, task.handle());

    // Also free of captures for the sake of its lifetime. It owns the task and is the one awaiter
    // that `join` allows.
    auto watcher = [](Task<bool> task, std::shared_ptr<Files> registry, fs::path part,
                      protocol::Uuid id) -> asio::awaitable<void> {
        auto outcome = co_await task.join();
        // A present outcome needs no further report. An empty one means the body was aborted or
        // threw, so the partial file is removed before the cancellation is announced.
        if (outcome)
            co_return;
        ::unlink(part.c_str());
        registry->emit(transfer::Cancelled{id});
    };
    asio::co_spawn(app.executor, watcher(std::move(task), registry, client::files::part_path(*destination), id),
                   asio::detached);
    return id;
}

Result<protocol::Uuid, std::string> start_p2p_receive(AppHandle& app, const std::string& filename,
                                                      const Receive& receive) {
    auto folder = downloads_dir(app);
    if (!folder)
        return unexpected(std::move(folder).error());
    auto destination = reserve_destination(*folder, filename);
    if (!destination)
        return unexpected(std::move(destination).error());
    protocol::Uuid id;
    try {
        id = receive(*destination);
    } catch (const std::exception& e) {
        // Nobody will ever own the reservation.
        std::error_code ec;
        // The error-code overload keeps a failed removal from throwing and hiding the message of
        // the first error.
        std::filesystem::remove(client::files::part_path(*destination), ec);
        return unexpected(std::string(e.what()));
    }
    // The id comes from `receive`, so the path can be booked only once that call has returned.
    app.state.files->set_path(id, *destination);
    return id;
}

} // namespace qz::desktop::files
