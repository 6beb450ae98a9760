// The relay registry, its event, the routing of relay signals and the receiver's side.
#include "cloud/cloud.hpp"

#include "app/handle.hpp"
#include "cloud/texts.hpp"
#include "files/files.hpp"
#include "files/transfers.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/text.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <variant>

namespace qz::desktop {

namespace asio = boost::asio;
namespace rtc = protocol::gateway::rtc;
using namespace asio::experimental::awaitable_operators;
using cloud::Uuid;

namespace cloud {

namespace {

// Silence allowed before the owner's first progress, and between items afterwards.
constexpr std::chrono::seconds kAnswerWait{20};
constexpr std::chrono::seconds kProgressWait{90};
// How much of the owner's failure text is shown, in Unicode scalar values.
constexpr std::size_t kOwnerMessageScalars = 300;

// Cuts only between characters, so a multi-byte one is never split. A length of 0 from utf8_length
// still moves on by one byte and counts as one scalar, which keeps the loop going to its end.
std::string first_scalars(std::string_view text, std::size_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* at = p;
    for (std::size_t n = 0; n < count && at < end; ++n) {
        const std::size_t len = protocol::text::utf8_length(at, end);
        at += len == 0 ? 1 : len;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(at - p)));
}

std::string_view reject_text(protocol::gateway::RejectReason reason) {
    using R = protocol::gateway::RejectReason;
    switch (reason) {
    case R::offline: return texts::kRejectOffline;
    case R::unavailable: return texts::kRejectUnavailable;
    case R::forbidden: return texts::kRejectForbidden;
    case R::busy:
    case R::no_connection: return texts::kRejectBusy;
    }
    // Reached only by a value outside the listed reasons; it is shown as busy.
    return texts::kRejectBusy;
}

const char* kind_name(CloudEvent::Kind kind) {
    using K = CloudEvent::Kind;
    switch (kind) {
    case K::waiting: return "waiting";
    case K::uploading: return "uploading";
    case K::ready: return "ready";
    case K::failed: return "failed";
    case K::cancelled: return "cancelled";
    case K::requested: return "requested";
    }
    return "failed";
}

CloudEvent event(CloudEvent::Kind kind, const Uuid& offer) {
    CloudEvent e;
    e.kind = kind;
    e.offer_id = offer;
    return e;
}

} // namespace

// Only the fields that belong to the kind are written, so an uploading event ends in
// "bytes":5,"total":10 while a waiting one has just its kind and offer. Texts and ids go through
// to_json for quoting; the kind names are fixed literals that need none.
std::string CloudEvent::to_json() const {
    using protocol::json::to_json;
    std::string out = std::string("{\"kind\":\"") + kind_name(kind) + "\",\"offer_id\":" + to_json(offer_id);
    switch (kind) {
    case Kind::uploading:
        out += ",\"bytes\":" + std::to_string(bytes) + ",\"total\":" + std::to_string(total);
        break;
    case Kind::ready: out += ",\"attachment_id\":" + to_json(attachment_id); break;
    case Kind::failed: out += ",\"error\":" + to_json(error); break;
    case Kind::requested: out += ",\"requester\":" + to_json(requester); break;
    case Kind::waiting:
    case Kind::cancelled: break;
    }
    return out + "}";
}

// Swallows every exception, so a failed event can't end the waiting coroutine before it has
// finished its remaining steps.
void emit(const AppHandle& app, const CloudEvent& event) {
    try {
        app.emitter.emit(kCloudEvent, event.to_json());
    } catch (...) {
        // Nobody is told of a lost event.
    }
}

// ---- The request queue ----

std::pair<SignalTx, SignalRx> make_queue(const asio::any_io_executor& executor) {
    // Both ends share this state. Each end sets its own "gone" flag in it, and that is how the
    // other learns that it has left.
    auto state = std::make_shared<detail::QueueState>(executor);
    return {SignalTx(state), SignalRx(state)};
}

// The queue held so far is closed before the new one is taken, so its receiver sees the end.
// Without the self-check, assigning an end to itself would close its own queue.
SignalTx& SignalTx::operator=(SignalTx&& other) noexcept {
    if (this != &other) {
        close();
        state_ = std::move(other.state_);
    }
    return *this;
}

SignalTx::~SignalTx() { close(); }

// Items already queued stay readable after this. The state is let go at the end, so a second call,
// such as the destructor's after an explicit close, does nothing.
void SignalTx::close() {
    if (!state_)
        return;
    bool ring = false;
    {
        std::lock_guard g(state_->mutex);
        state_->sender_gone = true;
        ring = !state_->receiver_gone;
    }
    // A waiter that is gone may be a frame torn down at shutdown: nothing to wake.
    if (ring)
        state_->bell.try_send(boost::system::error_code());
    state_.reset();
}

// An empty item is the local request to cancel, as opposed to a signal from the owner. The item is
// stored before the bell rings, because a woken receiver goes back to the queue to look for it.
// False means that no receiver is there to read it.
bool SignalTx::push(std::optional<Signal> item) const {
    if (!state_)
        return false;
    {
        std::lock_guard g(state_->mutex);
        if (state_->receiver_gone)
            return false;
        state_->items.push_back(std::move(item));
    }
    state_->bell.try_send(boost::system::error_code());
    return true;
}

// From here on push answers false; what was queued but not read is dropped.
SignalRx::~SignalRx() {
    if (!state_)
        return;
    std::lock_guard g(state_->mutex);
    state_->receiver_gone = true;
    state_->items.clear();
}

// The queue is looked at before the sender's flag, so items left behind by a closed sender are
// handed out before closed is reported. The bell only wakes the loop and carries no data: a ring
// without an item leads to another wait. The deadline is a fixed point in time, so such extra
// rounds don't lengthen it.
asio::awaitable<SignalRx::Next> SignalRx::next(client::Clock& clock, client::Clock::time_point deadline) {
    for (;;) {
        {
            std::lock_guard g(state_->mutex);
            if (!state_->items.empty()) {
                Next got{Next::What::item, std::move(state_->items.front())};
                state_->items.pop_front();
                co_return got;
            }
            if (state_->sender_gone)
                co_return Next{Next::What::closed, std::nullopt};
        }
        // The lock's scope ends before this suspension, so a sender can push while the receiver
        // waits.
        auto raced = co_await (state_->bell.async_receive(asio::use_awaitable) || clock.sleep_until(deadline));
        if (raced.index() == 1) {
            // An item queued before the deadline still counts.
            std::lock_guard g(state_->mutex);
            if (state_->items.empty() && !state_->sender_gone)
                co_return Next{Next::What::timed_out, std::nullopt};
        }
    }
}

} // namespace cloud

// ---- The registry ----

Cloud::Cloud(std::shared_ptr<client::Clock> clock) : clock_(std::move(clock)) {}

// The map is keyed by transfer, so finding a second request for the same offer takes a scan. Scan
// and insertion share one lock; otherwise two simultaneous requests for one offer could both pass.
Result<void, std::string> Cloud::add_request(const Uuid& transfer, cloud::Request request) {
    std::lock_guard g(requests_mutex_);
    for (const auto& [id, pending] : requests_)
        if (pending.offer == request.offer)
            return unexpected(std::string(cloud::texts::kAlreadyRequested));
    requests_.emplace(transfer, std::move(request));
    return {};
}

void Cloud::remove_request(const Uuid& transfer) {
    // The sending end closes outside the lock.
    std::optional<cloud::Request> gone;
    {
        std::lock_guard g(requests_mutex_);
        auto it = requests_.find(transfer);
        if (it == requests_.end())
            return;
        gone.emplace(std::move(it->second));
        requests_.erase(it);
    }
}

// Knowing the transfer id isn't enough: the signal must also come from the owner that was asked.
// The result tells whether the signal belongs to a pending request, not whether its waiter still
// read it.
bool Cloud::deliver(const Uuid& from, const Uuid& transfer, const cloud::Signal& signal) {
    std::lock_guard g(requests_mutex_);
    auto it = requests_.find(transfer);
    if (it == requests_.end() || it->second.owner != from)
        return false;
    it->second.signals.push(signal);
    return true;
}

// Queues the empty item that wait() takes as a cancel. The entry stays registered until the waiter
// removes it.
bool Cloud::cancel_offer(const Uuid& offer) {
    std::lock_guard g(requests_mutex_);
    for (auto& [id, pending] : requests_)
        if (pending.offer == offer)
            return pending.signals.push(std::nullopt);
    return false;
}

bool Cloud::leave(const Uuid& from, const Uuid& transfer, Files& files) {
    std::lock_guard g(uploads_mutex_);
    const cloud::Requester pair{from, transfer};
    for (auto& [offer, upload] : uploads_) {
        auto& list = upload.requesters;
        auto it = std::find(list.begin(), list.end(), pair);
        if (it == list.end())
            continue;
        list.erase(it);
        // The transfer is aborted only when its last requester has left and by_owner isn't set.
        // With two requesters, the first to leave changes only the list; the second one's leaving
        // triggers the abort.
        if (list.empty() && !upload.by_owner)
            files.abort(upload.transfer);
        return true;
    }
    return false;
}

// The requests are only told to cancel, since each waiter removes its own entry on the way out.
// The uploads are swapped into a local map, so they are destroyed after their lock is released.
void Cloud::clear() {
    {
        std::lock_guard g(requests_mutex_);
        for (auto& [id, pending] : requests_)
            pending.signals.push(std::nullopt);
    }
    std::map<Uuid, cloud::Upload> gone;
    {
        std::lock_guard g(uploads_mutex_);
        gone.swap(uploads_);
    }
}

// ---- The receiver's side ----

namespace cloud {

namespace {

// How a wait ended. The text is filled for failed and timed_out, the attachment only for ready.
struct Outcome {
    enum class What { ready, failed, timed_out, cancelled } what = What::failed;
    std::string text;
    protocol::Attachment attachment;
};

// Holds the registry weakly: a waiter torn down at shutdown must not be the one to end it.
asio::awaitable<void> wait(const AppHandle& app, std::weak_ptr<Cloud> registry,
                           std::shared_ptr<client::Clock> clock_ptr, Receiver receiver, Uuid owner,
                           protocol::P2pFile file, SignalRx queue, Uuid transfer) {
    auto& clock = *clock_ptr;
    bool progress_seen = false;
    Outcome outcome;
    for (bool waiting = true; waiting;) {
        // The limit runs anew from each item received. If the first progress arrives after 15 s,
        // within the 20 s allowed, the next item may take until 105 s.
        const auto limit = progress_seen ? kProgressWait : kAnswerWait;
        auto got = co_await queue.next(clock, clock.now() + limit);
        using What = SignalRx::Next::What;
        if (got.what == What::timed_out) {
            outcome = {Outcome::What::timed_out,
                       std::string(progress_seen ? texts::kUploadStalled : texts::kOwnerSilent), {}};
            break;
        }
        // A closed queue and the empty item from cancel_offer or clear both end as a cancel.
        if (got.what == What::closed || !got.item) {
            outcome = {Outcome::What::cancelled, {}, {}};
            break;
        }
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, rtc::CloudProgress>) {
                    progress_seen = true;
                    auto e = event(CloudEvent::Kind::uploading, file.offer_id);
                    // The count comes from the owner and is capped at the offered size: 120
                    // reported for a file of 100 is shown as 100 of 100.
                    e.bytes = std::min(s.bytes, file.size);
                    e.total = file.size;
                    emit(app, e);
                } else if constexpr (std::is_same_v<S, rtc::CloudReady>) {
                    outcome = {Outcome::What::ready, {}, s.attachment};
                    waiting = false;
                } else if constexpr (std::is_same_v<S, rtc::CloudFailed>) {
                    // The owner's message is remote text, so it is shortened and put behind this
                    // program's own wording.
                    outcome = {Outcome::What::failed,
                               std::string(texts::kOwnerFailed) + first_scalars(s.message, kOwnerMessageScalars),
                               {}};
                    waiting = false;
                } else if constexpr (std::is_same_v<S, rtc::Reject>) {
                    outcome = {Outcome::What::failed, std::string(reject_text(s.reason)), {}};
                    waiting = false;
                } else if constexpr (std::is_same_v<S, rtc::Cancel>) {
                    outcome = {Outcome::What::failed, std::string(texts::kOwnerCancelled), {}};
                    waiting = false;
                }
            },
            *got.item);
    }
    // The entry goes before the final event is sent, so a page that reacts by asking for the same
    // offer again isn't turned down as already requested.
    if (auto live = registry.lock())
        live->remove_request(transfer);

    switch (outcome.what) {
    case Outcome::What::ready: {
        // The offer names the file; the server's copy only gives its id and how long it stays.
        protocol::Attachment attachment{outcome.attachment.id, file.filename, file.content_type,
                                        file.size, outcome.attachment.retention};
        auto started = files::start_download(app, receiver.api, attachment,
                                             client::DownloadSource{client::DownloadSource::Attachment{attachment.id}});
        // Ready is reported only once the download has started; if it can't start, the page gets
        // failed with the reason instead.
        if (started) {
            auto e = event(CloudEvent::Kind::ready, file.offer_id);
            e.attachment_id = attachment.id;
            emit(app, e);
        } else {
            auto e = event(CloudEvent::Kind::failed, file.offer_id);
            e.error = std::move(started).error();
            emit(app, e);
        }
        break;
    }
    // No Cancel is sent back here: the failure, rejection or cancel came from the owner, who
    // already knows that the exchange is over.
    case Outcome::What::failed: {
        auto e = event(CloudEvent::Kind::failed, file.offer_id);
        e.error = std::move(outcome.text);
        emit(app, e);
        break;
    }
    // The owner hasn't ended the exchange in this case, so it is told with a Cancel before the
    // page gets the failure.
    case Outcome::What::timed_out: {
        receiver.out(owner, transfer, rtc::Cancel{});
        auto e = event(CloudEvent::Kind::failed, file.offer_id);
        e.error = std::move(outcome.text);
        emit(app, e);
        break;
    }
    case Outcome::What::cancelled:
        receiver.out(owner, transfer, rtc::Cancel{});
        emit(app, event(CloudEvent::Kind::cancelled, file.offer_id));
        break;
    }
}

} // namespace

// The closure owns its sender, so it can still be called after the session lock has been released.
SignalOut signal_out(client::gateway::GatewaySender sender) {
    return [sender = std::move(sender)](const Uuid& to, const Uuid& transfer, Signal signal) {
        sender.send(protocol::gateway::ClientFrame{
            protocol::gateway::ClientFrame::Signal{to, transfer, std::move(signal)}});
    };
}

asio::awaitable<Result<void, std::string>> request(const AppHandle& app, Uuid owner, protocol::P2pFile file) {
    std::optional<Receiver> receiver;
    {
        // The session is locked only while the API and the sender are taken from it; the lock is
        // gone before the request is made, so a long wait for the owner doesn't block other users
        // of the session.
        auto slot = co_await app.state.session.lock();
        if (!*slot)
            co_return unexpected(std::string(texts::kSignInNeeded));
        receiver.emplace(Receiver{(*slot)->api(), signal_out((*slot)->gateway().sender())});
    }
    co_return request_with(app, std::move(*receiver), owner, file);
}

// Returns as soon as the waiter is started; the outcome reaches the page later as events. The
// detached coroutine keeps app by reference, so app must outlive the executor's tasks, while owner
// and file are copied into it.
Result<void, std::string> request_with(const AppHandle& app, Receiver receiver, const Uuid& owner,
                                       const protocol::P2pFile& file) {
    if (file.withdrawn)
        return unexpected(std::string(texts::kWithdrawn));
    const auto transfer = protocol::uuid_v4();
    auto [tx, rx] = make_queue(app.executor);
    auto registry = app.state.cloud;
    // Registered before the CloudRequest goes out, so that even an immediate answer finds its
    // entry in deliver. If the offer is already requested, nothing has been sent or announced yet.
    if (auto added = registry->add_request(transfer, Request{std::move(tx), owner, file.offer_id}); !added)
        return added;
    emit(app, event(CloudEvent::Kind::waiting, file.offer_id));
    receiver.out(owner, transfer, rtc::CloudRequest{file.offer_id});
    asio::co_spawn(app.executor,
                   wait(app, registry, registry->clock(), std::move(receiver), owner, file, std::move(rx), transfer),
                   asio::detached);
    return {};
}

// A CloudRequest asks this side for a file and is answered in its own coroutine. Other signals are
// first tried as replies to a request made here. A Cancel that matches none may come from a
// requester of an upload, so leave() is tried last. False means that nothing here claimed the
// signal.
bool handle_signal(const AppHandle& app, const Uuid& from, const Uuid& transfer, const Signal& signal) {
    if (const auto* ask = std::get_if<rtc::CloudRequest>(&signal)) {
        asio::co_spawn(app.executor, answer(app, from, transfer, ask->offer_id), asio::detached);
        return true;
    }
    if (app.state.cloud->deliver(from, transfer, signal))
        return true;
    if (!std::holds_alternative<rtc::Cancel>(signal))
        return false;
    return app.state.cloud->leave(from, transfer, *app.state.files);
}

// Only queues the cancel; the waiter then sends the Cancel to the owner and the cancelled event to
// the page. False when no request for the offer is pending or its waiter has gone.
bool cancel(const AppHandle& app, const Uuid& offer) { return app.state.cloud->cancel_offer(offer); }

} // namespace cloud
} // namespace qz::desktop
