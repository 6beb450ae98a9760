#pragma once
// The relay registry: this device's pending relay requests as receiver and its running relay
// uploads as owner. A relay transfer moves an offered file through the server: the receiver
// asks the owner ("cloud_request"), the owner uploads it as an attachment, links it to the
// offer and hands it over ("cloud_ready"), and the receiver downloads it like any other.
//
// Thread-safe: `requests` and `uploads` each sit behind their own short lock, never held
// together and never across a wait. `uploads` is taken before the relay hook's lock and
// before the file registry's transfer lock.

#include "qz/client/api.hpp"
#include "qz/client/clock.hpp"
#include "qz/client/gateway.hpp"
#include "qz/client/p2p/p2p.hpp"
#include "qz/protocol/gateway_signal.hpp"
#include "qz/protocol/models/attachment.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/uuid.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::desktop {

struct AppHandle;
class Files;

namespace cloud {

using Uuid = protocol::Uuid;
using Signal = protocol::gateway::RtcSignal;

inline constexpr std::string_view kCloudEvent = "cloud://event";

// Sends one relay signal to a user under a transfer id; never blocks, learns nothing of its
// delivery (the gateway sender, or a test's recorder).
using SignalOut = std::function<void(const Uuid& to, const Uuid& transfer, Signal signal)>;

// The event record of "cloud://event"; "kind" first, the other members in this order.
struct CloudEvent {
    enum class Kind { waiting, uploading, ready, failed, cancelled, requested };
    Kind kind = Kind::waiting;
    Uuid offer_id;
    std::uint64_t bytes = 0;          // uploading
    std::uint64_t total = 0;          // uploading
    Uuid attachment_id;               // ready
    std::string error;                // failed
    Uuid requester;                   // requested
    std::string to_json() const;
};

namespace detail {
struct QueueState {
    explicit QueueState(const boost::asio::any_io_executor& ex) : bell(ex, 1) {}
    std::mutex mutex;
    std::deque<std::optional<Signal>> items; // an empty item is the local cancel notice
    bool sender_gone = false;
    bool receiver_gone = false;
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> bell;
};
} // namespace detail

// The sending end of a request's queue; moving it moves the end, dropping it closes the queue.
class SignalTx {
public:
    SignalTx(SignalTx&&) noexcept = default;
    SignalTx& operator=(SignalTx&&) noexcept;
    ~SignalTx();
    // False when the waiter is gone (the item is dropped).
    bool push(std::optional<Signal> item) const;

private:
    friend std::pair<SignalTx, class SignalRx> make_queue(const boost::asio::any_io_executor&);
    explicit SignalTx(std::shared_ptr<detail::QueueState> s) : state_(std::move(s)) {}
    void close();
    std::shared_ptr<detail::QueueState> state_;
};

// The waiting end; one coroutine at a time.
class SignalRx {
public:
    SignalRx(SignalRx&&) noexcept = default;
    SignalRx& operator=(SignalRx&&) noexcept = delete;
    ~SignalRx();

    struct Next {
        enum class What { item, closed, timed_out } what = What::item;
        std::optional<Signal> item; // with What::item: a signal, or none for the cancel notice
    };
    // The next item, or closed (no sending end left), or timed out at `deadline` on `clock`.
    boost::asio::awaitable<Next> next(client::Clock& clock, client::Clock::time_point deadline);

private:
    friend std::pair<SignalTx, SignalRx> make_queue(const boost::asio::any_io_executor&);
    explicit SignalRx(std::shared_ptr<detail::QueueState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::QueueState> state_;
};

std::pair<SignalTx, SignalRx> make_queue(const boost::asio::any_io_executor& executor);

// A pending relay request of this device as receiver, keyed by its transfer id.
struct Request {
    SignalTx signals;
    Uuid owner; // only this user's signals reach the request
    Uuid offer;
};

using Requester = std::pair<Uuid, Uuid>; // (user id, transfer id)

// A running relay upload of this device as owner, keyed by offer id.
struct Upload {
    std::vector<Requester> requesters;
    std::uint64_t read_bytes = 0;
    Uuid transfer; // its transfer id in the file registry
    bool by_owner = false; // asked by the owner himself: goes on when the last requester leaves
};

} // namespace cloud

class Cloud {
public:
    // The relay's waits and its progress pacing run on `clock`.
    explicit Cloud(std::shared_ptr<client::Clock> clock = client::steady_clock());

    const std::shared_ptr<client::Clock>& clock() const { return clock_; }

    // Registers a request; the duplicate text when one for the same offer is pending.
    Result<void, std::string> add_request(const cloud::Uuid& transfer, cloud::Request request);
    void remove_request(const cloud::Uuid& transfer);
    // Puts the owner's signal into its request's queue; false when no request of that
    // transfer id has `from` as its owner.
    bool deliver(const cloud::Uuid& from, const cloud::Uuid& transfer, const cloud::Signal& signal);
    // The local cancel notice to the pending request for `offer`; whether a waiter took it.
    bool cancel_offer(const cloud::Uuid& offer);
    // A requester's "cancel": drops the pair from the first upload that lists it, and aborts
    // that upload when nobody is left and the owner did not ask for it; false when no upload
    // lists the pair.
    bool leave(const cloud::Uuid& from, const cloud::Uuid& transfer, Files& files);
    // At sign-out: every pending request gets the cancel notice; uploads are forgotten.
    void clear();

    // Runs `f` on the uploads map under its lock.
    template <class F> auto with_uploads(F&& f) {
        std::lock_guard g(uploads_mutex_);
        return std::forward<F>(f)(uploads_);
    }

private:
    std::shared_ptr<client::Clock> clock_;
    std::mutex requests_mutex_;
    std::map<cloud::Uuid, cloud::Request> requests_;
    std::mutex uploads_mutex_;
    std::map<cloud::Uuid, cloud::Upload> uploads_;
};

namespace cloud {

// Relay signals through the session's gateway ("signal" frames).
SignalOut signal_out(client::gateway::GatewaySender sender);

// Emits "cloud://event"; a failed emission is ignored.
void emit(const AppHandle& app, const CloudEvent& event);

// ---- Receiver ----

// What the receiver's side needs of the session.
struct Receiver {
    client::ApiClient api; // downloads the attachment
    SignalOut out;
};

// Asks `owner` for a relay upload of `file`: registers the request, emits "waiting", sends
// "cloud_request" and starts the wait; the failure text when signed out, the offer is
// withdrawn or a request for it is pending (then nothing is left, emitted or sent).
boost::asio::awaitable<Result<void, std::string>> request(const AppHandle& app, Uuid owner,
                                                          protocol::P2pFile file);
// The same with the session's values already copied.
Result<void, std::string> request_with(const AppHandle& app, Receiver receiver, const Uuid& owner,
                                       const protocol::P2pFile& file);

// Offers a peer's "signal" to the relay first; false when the relay declines it (the engine
// gets it then). Quick: it only locks and queues.
bool handle_signal(const AppHandle& app, const Uuid& from, const Uuid& transfer, const Signal& signal);

// Withdraws this device's pending request for `offer`; whether a waiter took the notice.
bool cancel(const AppHandle& app, const Uuid& offer);

// ---- Owner ----

// What the owner's side needs of the session, and the two network steps.
struct Owner {
    using Progress = std::function<void(std::uint64_t)>;
    using UploadBody = std::function<boost::asio::awaitable<Result<protocol::Attachment, client::ClientError>>(
        const client::p2p::SharedFile& file, std::string content_type, Progress progress)>;
    using Link = std::function<boost::asio::awaitable<Result<protocol::Message, client::ClientError>>(
        const Uuid& offer, const Uuid& attachment)>;

    SignalOut out;
    client::p2p::P2pEngine engine;
    Uuid user_id;
    UploadBody upload; // streams the file to the target's channel
    Link link;         // ApiClient::cloud_p2p_offer
};

// Puts the shared file of `offer` on the server, for `requester` or (none) for the owner
// himself; returns once the upload is linked and every requester told, or with its failure
// text. A request that joins a running upload returns at once.
boost::asio::awaitable<Result<void, std::string>> upload(const AppHandle& app, Uuid offer,
                                                         std::optional<Requester> requester);
boost::asio::awaitable<Result<void, std::string>>
upload_with(const AppHandle& app, Owner owner, Uuid offer, std::optional<Requester> requester);

// The owner task for a peer's "cloud_request": silent unless signed in and sharing `offer`.
boost::asio::awaitable<void> answer(const AppHandle& app, Uuid requester, Uuid transfer, Uuid offer);

} // namespace cloud
} // namespace qz::desktop
