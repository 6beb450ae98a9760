/*
 * Keeps the books of the peer-to-peer engine: which files are offered, which transfers run, and
 * the queue leading to each transfer's task. A transfer begins in `receive` or with a request in
 * `handle_signal`; both register a session under its id and hand the receiving end of a new queue
 * to a task from `TransferTasks`. Later signals and cancellations reach the task through that
 * queue, and `Inner::finish` removes the session and reports the end. Config, offers and sessions
 * have one mutex each; this code never holds two at once and calls the callbacks with none held.
 */
#include "p2p/p2p_common.hpp"
#include "qz/client/files.hpp"
#include "qz/client/p2p/p2p.hpp"

#include <algorithm>

namespace qz::client::p2p {

namespace asio = boost::asio;
namespace sig = protocol::gateway::rtc;
namespace transfer = protocol::transfer;

namespace detail {

struct SessionQueue : Inbox<SessionMsg> {
    using Inbox::Inbox;
};

// Shared by every copy of one queue's sending end.
struct SessionSenders {
    explicit SessionSenders(std::shared_ptr<SessionQueue> q) : queue(std::move(q)) {}
    // A copy would close the queue from its own destructor while other senders still use it.
    SessionSenders(const SessionSenders&) = delete;
    SessionSenders& operator=(const SessionSenders&) = delete;
    ~SessionSenders() { queue->close(); }
    std::shared_ptr<SessionQueue> queue;
};

} // namespace detail

// Only the sending end goes through `SessionSenders`. The receiving end holds the queue itself, so
// the queue outlives its last sender and can still be emptied.
std::pair<SessionTx, SessionRx> make_session_queue(const asio::any_io_executor& executor) {
    auto queue = std::make_shared<detail::SessionQueue>(executor);
    return {SessionTx(std::make_shared<detail::SessionSenders>(queue)), SessionRx(queue)};
}

bool SessionTx::send(SessionMsg msg) const {
    if (!senders_)
        return false;
    return senders_->queue->push(std::move(msg));
}

// The moved-from end has no queue left, which `try_recv`, `ready` and `recv` treat as ended.
SessionRx::SessionRx(SessionRx&& other) noexcept
    : queue_(std::move(other.queue_)), closed_(other.closed_) {}

SessionRx& SessionRx::operator=(SessionRx&& other) noexcept {
    if (this != &other) {
        // The old queue must hear that its reader is gone; overwriting the pointer alone would
        // skip that call.
        release();
        queue_ = std::move(other.queue_);
        closed_ = other.closed_;
    }
    return *this;
}

SessionRx::~SessionRx() {
    release();
}

void SessionRx::release() {
    if (!queue_)
        return;
    queue_->drop();
    queue_.reset();
}

std::optional<SessionMsg> SessionRx::try_recv() {
    if (!queue_ || closed_)
        return std::nullopt;
    if (auto msg = queue_->try_pop())
        return msg;
    // Asked only after a pop found nothing, so messages queued before the close are still handed
    // out. An empty result alone does not mean the end: `closed_` tells the two apart.
    closed_ = queue_->ended();
    return std::nullopt;
}

asio::awaitable<void> SessionRx::ready() {
    if (!queue_ || closed_)
        co_return;
    co_await queue_->ready();
}

// A wake-up carries no message, so each round looks again and waits once more if the queue is
// still empty.
asio::awaitable<std::optional<SessionMsg>> SessionRx::recv() {
    for (;;) {
        if (auto msg = try_recv())
            co_return msg;
        if (!queue_ || closed_)
            co_return std::nullopt;
        co_await ready();
    }
}

// ---------------------------------------------------------------------------------------------

Inner::Inner(asio::any_io_executor executor, P2pConfig config, SignalCallback on_signal,
             EventCallback on_event, TransferTasks tasks, std::shared_ptr<Clock> clock)
    : executor_(std::move(executor)), config_(std::move(config)), on_signal_(std::move(on_signal)),
      on_event_(std::move(on_event)), tasks_(std::move(tasks)), clock_(std::move(clock)) {}

// Returned as a copy made under the lock, so a task can keep one consistent set of values while
// the engine's config changes.
P2pConfig Inner::config() const {
    std::lock_guard lock(config_mutex_);
    return config_;
}

void Inner::on_signal(OutgoingSignal signal) const {
    if (on_signal_)
        on_signal_(std::move(signal));
}

void Inner::on_event(TransferEvent event) const {
    if (on_event_)
        on_event_(std::move(event));
}

// The entry is moved out under the lock but destroyed after it, because its destruction closes the
// queue. The event comes last: a callback that looks up the transfer no longer finds it.
void Inner::finish(const Uuid& transfer_id, Outcome outcome) {
    std::optional<SessionEntry> entry;
    {
        std::lock_guard lock(sessions_mutex_);
        if (auto node = sessions_.extract(transfer_id))
            entry.emplace(std::move(node.mapped()));
    }
    entry.reset(); // the queue's last sender goes: its receiver sees it closed
    switch (outcome.kind) {
    case Outcome::Kind::done:
        on_event(transfer::Completed{transfer_id});
        break;
    case Outcome::Kind::cancelled:
        on_event(transfer::Cancelled{transfer_id});
        break;
    case Outcome::Kind::failed:
        on_event(transfer::Failed{transfer_id, std::move(outcome.message)});
        break;
    }
}

// Like `finish`, but silent. `entry` outlives the lock's block, so the queue closes with the mutex
// released.
bool Inner::remove_session(const Uuid& transfer_id) {
    std::optional<SessionEntry> entry;
    {
        std::lock_guard lock(sessions_mutex_);
        if (auto node = sessions_.extract(transfer_id))
            entry.emplace(std::move(node.mapped()));
    }
    return entry.has_value();
}

// ---------------------------------------------------------------------------------------------

P2pEngine::P2pEngine(asio::any_io_executor executor, P2pConfig config, SignalCallback on_signal,
                     EventCallback on_event, TransferTasks tasks, std::shared_ptr<Clock> clock)
    : inner_(std::make_shared<Inner>(std::move(executor), std::move(config), std::move(on_signal),
                                     std::move(on_event), std::move(tasks), std::move(clock))) {}

void P2pEngine::set_relay_endpoint(std::optional<RelayEndpoint> relay) {
    std::lock_guard lock(inner_->config_mutex_);
    inner_->config_.relay = std::move(relay);
}

void P2pEngine::apply_client_config(const ClientConfig& config) {
    auto limit = protocol::api::relay_limit_bytes(config); // MiB to bytes; 0 means no limit
    // All three fields change under one lock, so `config()` never returns a mix of old and new.
    std::lock_guard lock(inner_->config_mutex_);
    inner_->config_.ice_servers = config.ice_servers;
    inner_->config_.relay_policy = config.p2p_relay;
    inner_->config_.relay_max_bytes = limit;
}

void P2pEngine::share(const Uuid& offer_id, SharedFile file) {
    std::lock_guard lock(inner_->shared_mutex_);
    inner_->shared_.insert_or_assign(offer_id, std::move(file));
}

// Also asks running sends of this offer to stop. Their sessions stay registered until their tasks
// finish, and the result tells only whether the offer existed, not whether a send was cancelled.
bool P2pEngine::unshare(const Uuid& offer_id) {
    bool existed = false;
    {
        std::lock_guard lock(inner_->shared_mutex_);
        existed = inner_->shared_.erase(offer_id) > 0;
    }
    std::lock_guard lock(inner_->sessions_mutex_);
    for (const auto& [id, entry] : inner_->sessions_)
        if (entry.direction == TransferDirection::send && entry.offer_id == offer_id)
            (void)entry.tx.send(session_msg::Cancel{});
    return existed;
}

OfferList P2pEngine::shared() const {
    std::lock_guard lock(inner_->shared_mutex_);
    return {inner_->shared_.begin(), inner_->shared_.end()};
}

bool P2pEngine::is_shared(const Uuid& offer_id) const {
    std::lock_guard lock(inner_->shared_mutex_);
    return inner_->shared_.contains(offer_id);
}

bool P2pEngine::is_sending(const Uuid& offer_id) const {
    std::lock_guard lock(inner_->sessions_mutex_);
    return std::any_of(inner_->sessions_.begin(), inner_->sessions_.end(), [&](const auto& kv) {
        return kv.second.direction == TransferDirection::send && kv.second.offer_id == offer_id;
    });
}

Uuid P2pEngine::receive(const Uuid& owner, const P2pFile& file, std::filesystem::path destination) {
    auto [tx, rx] = make_session_queue(inner_->executor_);
    Uuid id;
    bool shut_down = false;
    {
        std::lock_guard lock(inner_->sessions_mutex_);
        // Read under the same lock as the insertion below, and `shutdown` sets it under that lock
        // too. So either this call sees the flag, or `shutdown` sees the new entry and cancels it.
        shut_down = inner_->shut_down_;
        // A random id that is already taken would hijack another transfer: draw again.
        do {
            id = protocol::uuid_v4();
        } while (inner_->sessions_.contains(id));
        inner_->sessions_.emplace(
            id, SessionEntry{std::move(tx), owner, file.offer_id, TransferDirection::receive});
    }
    // Reported before the task starts, so a task that ends quickly cannot report its end ahead of
    // this event.
    inner_->on_event(transfer::Started{id, transfer::TransferMode::p2p, TransferDirection::receive,
                                       file.filename, file.size, owner, file.offer_id});
    if (shut_down || !inner_->tasks_.receive) {
        // No task will ever own the reserved partial file.
        std::error_code ec;
        std::filesystem::remove(files::part_path(destination), ec);
        inner_->finish(id, shut_down ? Outcome::cancelled()
                                     : Outcome::failed(std::string(kNoReceivingTask)));
        return id;
    }
    // A finalize step that succeeds at once, since a plain receive has no extra work for it.
    Finalize nothing_to_do = []() -> asio::awaitable<Result<void, std::string>> {
        co_return Result<void, std::string>{};
    };
    inner_->tasks_.receive(inner_, id, owner, file, std::move(destination), std::move(rx),
                           std::move(nothing_to_do));
    return id;
}

// Only asks: the session stays until its task has acted on the message. False means an unknown id
// or a queue that did not take it.
bool P2pEngine::cancel(const Uuid& transfer_id) {
    std::lock_guard lock(inner_->sessions_mutex_);
    auto it = inner_->sessions_.find(transfer_id);
    return it != inner_->sessions_.end() && it->second.tx.send(session_msg::Cancel{});
}

// A request opens a sending session under the id chosen by the requester. Other signals need an
// existing session, and one whose peer is not `from` is left untouched.
void P2pEngine::handle_signal(const Uuid& from, const Uuid& transfer_id, RtcSignal signal) {
    const auto* request = std::get_if<sig::Request>(&signal);
    if (!request) {
        std::lock_guard lock(inner_->sessions_mutex_);
        auto it = inner_->sessions_.find(transfer_id);
        if (it != inner_->sessions_.end() && it->second.peer == from)
            (void)it->second.tx.send(session_msg::Signal{std::move(signal)});
        return;
    }

    const Uuid offer_id = request->offer_id;
    // A copy, so that unsharing or replacing the offer does not change the file under a send that
    // has begun.
    std::optional<SharedFile> file;
    {
        std::lock_guard lock(inner_->shared_mutex_);
        if (auto it = inner_->shared_.find(offer_id); it != inner_->shared_.end())
            file = it->second;
    }
    if (!file)
        return; // the requester's own wait for an answer runs out
    if (!inner_->tasks_.send) {
        // Nothing could serve it; answered like a file that cannot be sent, with no event.
        inner_->on_signal(OutgoingSignal{
            from, transfer_id, sig::Reject{protocol::gateway::RejectReason::unavailable}});
        return;
    }

    // Declared before the lock so that an unused queue is dropped after it is released.
    auto [tx, rx] = make_session_queue(inner_->executor_);
    bool admitted = false;
    {
        std::lock_guard lock(inner_->sessions_mutex_);
        // A repeated request gets no answer and leaves the session already running under that id
        // alone.
        if (inner_->sessions_.contains(transfer_id))
            return;
        auto sends =
            std::count_if(inner_->sessions_.begin(), inner_->sessions_.end(), [](const auto& kv) {
                return kv.second.direction == TransferDirection::send;
            });
        // Counted and inserted under one lock, so two requests cannot both take the last place.
        // With `kMaxSends - 1` sends running, the next request is admitted and the one after it is
        // answered with busy. Receiving sessions do not count.
        if (static_cast<std::size_t>(sends) < kMaxSends) {
            inner_->sessions_.emplace(
                transfer_id, SessionEntry{std::move(tx), from, offer_id, TransferDirection::send});
            admitted = true;
        }
    }
    if (!admitted) {
        inner_->on_signal(
            OutgoingSignal{from, transfer_id, sig::Reject{protocol::gateway::RejectReason::busy}});
        return;
    }
    inner_->tasks_.send(inner_, transfer_id, from, offer_id, std::move(*file), std::move(rx));
}

// Does not wait for the tasks: they get a Cancel and remove their sessions themselves. The offers
// are swapped out, so their destructors run without the lock on them, and later requests for them
// find nothing.
void P2pEngine::shutdown() {
    std::unordered_map<Uuid, SharedFile> dropped;
    {
        std::lock_guard lock(inner_->shared_mutex_);
        dropped.swap(inner_->shared_);
    }
    std::lock_guard lock(inner_->sessions_mutex_);
    inner_->shut_down_ = true;
    for (const auto& [id, entry] : inner_->sessions_)
        (void)entry.tx.send(session_msg::Cancel{});
}

std::vector<rtc::IceServer> ice_servers(const std::vector<IceServer>& servers) {
    std::vector<rtc::IceServer> out;
    out.reserve(servers.size());
    for (const auto& s : servers)
        out.push_back({s.urls, s.username.value_or(""), s.credential.value_or("")});
    return out;
}

} // namespace qz::client::p2p
