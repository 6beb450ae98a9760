// The owner's side of a relay transfer: one upload per offer, shared by every requester.
#include "app/handle.hpp"
#include "app/logging.hpp"
#include "cloud/cloud.hpp"
#include "cloud/texts.hpp"
#include "files/offers.hpp"
#include "files/transfers.hpp"
#include "qz/client/files.hpp"

#include <algorithm>
#include <chrono>

namespace qz::desktop::cloud {

namespace asio = boost::asio;
namespace rtc = protocol::gateway::rtc;

namespace {

// Requesters hear of the upload's progress at most this often, besides its last chunk.
constexpr std::chrono::seconds kRelayEvery{1};

// After each chunk: the entry's read count, and a "cloud_progress" to every requester at most
// once a second and always for the last chunk.
class RelayHook {
public:
    RelayHook(std::shared_ptr<Cloud> registry, SignalOut out, Uuid offer, std::uint64_t size)
        : registry_(std::move(registry)), out_(std::move(out)), offer_(offer), size_(size),
          state_(std::make_shared<State>()) {
        // Pacing counts from construction, so chunks of the first second are not relayed unless
        // one is the last. The requester that started the upload has already had a CloudProgress
        // of 0.
        state_->last = registry_->clock()->now();
    }

    // Looks the entry up again for every chunk, so requesters who joined late are included and a
    // cleared entry turns the call into a no-op. The signals go out under the uploads lock, which
    // is acceptable only because SignalOut never blocks.
    void operator()(std::uint64_t bytes) const {
        registry_->with_uploads([&](std::map<Uuid, Upload>& uploads) {
            auto it = uploads.find(offer_);
            if (it == uploads.end())
                return;
            // Stored even when no signal is due, since a joining requester is answered with this
            // count.
            it->second.read_bytes = bytes;
            std::lock_guard g(state_->mutex);
            const auto now = registry_->clock()->now();
            // With the last signal at 0 s, chunks at 0.4 s and 0.9 s are skipped and one at 1.1 s
            // is sent and restarts the second. A final chunk at 1.3 s still goes out because its
            // count equals the size.
            if (bytes != size_ && now - state_->last < kRelayEvery)
                return;
            state_->last = now;
            for (const auto& [user, transfer] : it->second.requesters)
                out_(user, transfer, rtc::CloudProgress{bytes});
        });
    }

private:
    // Shared through a pointer because a mutex cannot be copied while the hook can; all copies of
    // the hook then keep one common pace.
    struct State {
        std::mutex mutex;
        client::Clock::time_point last;
    };
    std::shared_ptr<Cloud> registry_;
    SignalOut out_;
    Uuid offer_;
    std::uint64_t size_;
    std::shared_ptr<State> state_;
};

// Searches the engine's shared files for the offer; none means that it is no longer shared.
std::optional<client::p2p::SharedFile> shared_file(const client::p2p::P2pEngine& engine, const Uuid& offer) {
    for (auto& [id, file] : engine.shared())
        if (id == offer)
            return std::move(file);
    return std::nullopt;
}

// Checks the source, uploads it, checks again, then links the attachment to the offer. The
// references stay valid because upload_with keeps the owner and the ids in its own frame while it
// awaits this coroutine.
asio::awaitable<Result<protocol::Attachment, std::string>>
run_upload(const AppHandle& app, const Owner& owner, const Uuid& offer, const Uuid& transfer) {
    auto file = shared_file(owner.engine, offer);
    if (!file)
        co_return unexpected(std::string(texts::kShareEnded));
    if (!file->upload)
        co_return unexpected(std::string(texts::kOldShare));
    if (!files::source_unchanged(*file))
        co_return unexpected(std::string(texts::kSourceChanged));

    const PickedFile picked{protocol::uuid_v4(), file->filename, file->size,
                            client::files::guess_content_type(file->filename)};
    // Captures locals by reference, so it must not be called after this coroutine has ended.
    auto body = [&owner, &file, &picked](std::function<void(std::uint64_t)> progress) {
        return owner.upload(*file, picked.content_type, std::move(progress));
    };
    // Every requester may have left before the task could be aborted: then it stops at once.
    auto deserted = [registry = app.state.cloud, offer](const files::AbortHandle& task) {
        // The check and the abort share one hold of the uploads lock, so nobody can join between
        // them. A missing entry counts as deserted too, as after a sign-out.
        registry->with_uploads([&](std::map<Uuid, Upload>& uploads) {
            auto it = uploads.find(offer);
            if (it == uploads.end() || (it->second.requesters.empty() && !it->second.by_owner))
                task.abort();
        });
    };
    auto uploaded = co_await files::upload_tracked(app, transfer, picked, offer, body,
                                                   RelayHook(app.state.cloud, owner.out, offer, file->size),
                                                   deserted);
    if (!uploaded)
        co_return unexpected(std::move(uploaded).error());

    // The attachment stays on the server unlinked when the offer went away meanwhile.
    if (!owner.engine.is_shared(offer) || !files::source_unchanged(*file))
        co_return unexpected(std::string(texts::kChangedDuring));
    auto linked = co_await owner.link(offer, uploaded->id);
    if (!linked)
        co_return unexpected(linked.error().display());
    // Prefers the attachment as the linked message carries it; the upload's own result serves when
    // the message does not list that id.
    for (const auto& a : linked->attachments)
        if (a.id == uploaded->id)
            co_return a;
    co_return std::move(*uploaded);
}

} // namespace

asio::awaitable<Result<void, std::string>> upload(const AppHandle& app, Uuid offer, std::optional<Requester> requester) {
    // Filled inside the block below so that the session slot is unlocked before the upload starts;
    // otherwise the slot would stay locked for the whole transfer.
    std::optional<Owner> owner;
    {
        auto slot = co_await app.state.session.lock();
        if (!*slot)
            co_return unexpected(std::string(texts::kSignInNeeded));
        const auto& session = **slot;
        // Both lambdas below capture this client by value, because they run after the slot is
        // released and must not refer to the session.
        auto api = session.api();
        owner.emplace(Owner{
            signal_out(session.gateway().sender()), session.p2p(), session.user_id(),
            [api](const client::p2p::SharedFile& file, std::string content_type, Owner::Progress progress) {
                // Dereferencing file.upload relies on run_upload having refused files without it.
                return files::upload_one(api, file.upload->channel_id, file.path, file.filename,
                                         std::move(content_type), std::move(progress));
            },
            [api](const Uuid& offer, const Uuid& attachment) { return api.cloud_p2p_offer(offer, attachment); }});
    }
    co_return co_await upload_with(app, std::move(*owner), offer, std::move(requester));
}

asio::awaitable<Result<void, std::string>>
upload_with(const AppHandle& app, Owner owner, Uuid offer, std::optional<Requester> requester) {
    const auto transfer = protocol::uuid_v4();
    auto registry = app.state.cloud;
    enum class Step { joined, refused, started };
    // Looking up and inserting happen under one lock, so two simultaneous calls for an offer
    // cannot both start an upload: the second finds the first one's entry.
    const Step step = registry->with_uploads([&](std::map<Uuid, Upload>& uploads) {
        auto it = uploads.find(offer);
        if (it != uploads.end()) {
            if (!requester) {
                // The owner's own request is refused as a duplicate but still leaves its mark: the
                // running upload now continues even if its last requester leaves.
                it->second.by_owner = true;
                return Step::refused;
            }
            // A repeated request is answered again but listed once.
            auto& list = it->second.requesters;
            if (std::find(list.begin(), list.end(), *requester) == list.end())
                list.push_back(*requester);
            // Sent under the lock, so it precedes any later progress signal to this requester.
            // Someone joining after 3000 bytes hears 3000 at once instead of waiting for the next
            // relayed chunk.
            owner.out(requester->first, requester->second, rtc::CloudProgress{it->second.read_bytes});
            return Step::joined;
        }
        Upload fresh;
        if (requester)
            fresh.requesters.push_back(*requester);
        fresh.transfer = transfer;
        fresh.by_owner = !requester;
        uploads.emplace(offer, std::move(fresh));
        // Tells the requester that the upload was accepted, before any byte is read.
        if (requester)
            owner.out(requester->first, requester->second, rtc::CloudProgress{0});
        return Step::started;
    });
    if (step == Step::joined)
        co_return Result<void, std::string>{};
    if (step == Step::refused)
        co_return unexpected(std::string(texts::kAlreadyUploading));

    auto done = co_await run_upload(app, owner, offer, transfer);

    // Cloud::clear may have taken the entry: then nobody is told.
    auto told = registry->with_uploads([&](std::map<Uuid, Upload>& uploads) {
        std::vector<Requester> list;
        if (auto it = uploads.find(offer); it != uploads.end()) {
            list = std::move(it->second.requesters);
            uploads.erase(it);
        }
        return list;
    });
    if (!done) {
        for (const auto& [user, id] : told)
            owner.out(user, id, rtc::CloudFailed{done.error()});
        co_return unexpected(std::move(done).error());
    }
    // A direct send still running keeps the offer; otherwise the server copy replaces it.
    if (!owner.engine.is_sending(offer)) {
        owner.engine.unshare(offer);
        files::persist_offers(app, owner.user_id, owner.engine);
    }
    for (const auto& [user, id] : told)
        owner.out(user, id, rtc::CloudReady{*done});
    co_return Result<void, std::string>{};
}

asio::awaitable<void> answer(const AppHandle& app, Uuid requester, Uuid transfer, Uuid offer) {
    {
        // Held only for this check, since upload locks the same slot itself. It also tests the
        // sign-in again, because the session may end in between.
        auto slot = co_await app.state.session.lock();
        // Silence: the requester's wait runs into its limit.
        if (!*slot || !(*slot)->p2p().is_shared(offer))
            co_return;
    }
    CloudEvent requested;
    requested.kind = CloudEvent::Kind::requested;
    requested.offer_id = offer;
    requested.requester = requester;
    emit(app, requested);
    // A failure is only logged here; when the upload itself failed, upload_with has already sent
    // CloudFailed to the listed requesters.
    auto done = co_await upload(app, offer, Requester{requester, transfer});
    if (!done)
        logger("qz_desktop_lib::cloud")
            ->info("cloud upload for a requester failed offer_id={} error=\"{}\"", protocol::to_string(offer),
                   done.error());
}

} // namespace qz::desktop::cloud
