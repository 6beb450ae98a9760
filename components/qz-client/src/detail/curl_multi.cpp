/*
 * Runs libcurl's multi interface on an asio strand. Through callbacks curl names the sockets and
 * the timeout it wants watched; asio waits for them, and each event goes back to curl through
 * `act`, which then collects finished transfers. A transfer enters `running_` in `start` and
 * leaves it through `finish`, which calls its completion, or through `shutdown`, which drops the
 * completion uncalled. Waiting handlers hold weak references, so they do not keep the client
 * alive.
 */
#include "detail/curl_multi.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/post.hpp>

#include <mutex>
#include <vector>

namespace asio = boost::asio;

namespace qz::client::detail {

namespace {

// Lives in the runtime's io_context: when the context is destroyed with requests still
// pending, their handlers (which own the awaiting tasks) are dropped here, like every other
// pending operation of the context.
class CurlService : public asio::detail::execution_context_service_base<CurlService> {
public:
    explicit CurlService(asio::execution_context& ctx)
        : asio::detail::execution_context_service_base<CurlService>(ctx) {}

    // Weak references keep the service from extending a client's life; expired entries are cleared
    // on each add so the list does not pile up.
    void add(std::weak_ptr<CurlMulti> m) {
        std::lock_guard lock(mutex_);
        std::erase_if(multis_, [](const auto& w) { return w.expired(); });
        multis_.push_back(std::move(m));
    }

    void shutdown() override {
        std::vector<std::weak_ptr<CurlMulti>> all;
        {
            std::lock_guard lock(mutex_);
            // The list is swapped out so that the mutex is not held while `shutdown` destroys
            // handlers, whose destructors may run arbitrary code.
            all.swap(multis_);
        }
        for (auto& w : all)
            if (auto m = w.lock()) m->shutdown();
    }

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<CurlMulti>> multis_;
};

// `call_once` makes concurrent first calls wait until curl's global setup is complete.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// A socket curl asked us to watch. The descriptor stays curl's: it is released, never closed.
struct CurlMulti::Watch {
    Watch(const Strand& strand, curl_socket_t fd) : fd(fd), sd(strand) {}
    ~Watch() { stop(); }
    // Cancels the pending waits and takes the descriptor out of the reactor at once, so that
    // curl may hand the same descriptor number back for a new socket.
    void stop() {
        alive = false;
        if (sd.is_open()) sd.release();
    }
    curl_socket_t fd;
    asio::posix::stream_descriptor sd;
    // `what` is the poll mask curl asked for last. `reading` and `writing` tell whether a wait is
    // pending in that direction, so that `arm` does not start a second one.
    int what = 0;
    bool reading = false;
    bool writing = false;
    bool alive = true;
};

qz::Result<std::shared_ptr<CurlMulti>, ClientError> CurlMulti::create(asio::any_io_executor executor,
                                                                      HttpSettings settings) {
    global_init();
    auto& service = asio::use_service<CurlService>(asio::query(executor, asio::execution::context));
    std::shared_ptr<CurlMulti> m(new CurlMulti(std::move(executor), std::move(settings)));
    if (m->multi_ == nullptr)
        return qz::unexpected(ClientError::Network{"could not create the HTTP client", false});
    // Curl keeps the raw `m.get()` pointers, so the object must stay at its address until the
    // destructor has cleaned up the multi handle.
    curl_multi_setopt(m->multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::on_socket);
    curl_multi_setopt(m->multi_, CURLMOPT_SOCKETDATA, m.get());
    curl_multi_setopt(m->multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::on_timer);
    curl_multi_setopt(m->multi_, CURLMOPT_TIMERDATA, m.get());
    service.add(m);
    return m;
}

CurlMulti::CurlMulti(asio::any_io_executor executor, HttpSettings settings)
    : settings_(std::move(settings)), strand_(asio::make_strand(executor)), multi_(curl_multi_init()),
      timer_(strand_) {}

CurlMulti::~CurlMulti() {
    // Easy handles have to leave the multi handle before its cleanup. A second `shutdown`, after
    // the one from the service, finds empty maps and does no harm.
    shutdown();
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

void CurlMulti::shutdown() {
    // Set first, because removing handles can make curl call `on_socket` and `on_timer`, which
    // must not start new waits now.
    closing_ = true;
    // The map is emptied before any handler is destroyed, so code run by those destructors does
    // not meet half-removed entries.
    auto running = std::move(running_);
    running_.clear();
    for (auto& [easy, r] : running) {
        curl_multi_remove_handle(multi_, easy);
        r.transfer->complete = nullptr;
    }
    running.clear();
    for (auto& [fd, w] : sockets_) w->stop();
    sockets_.clear();
    timer_.cancel();
}

void CurlMulti::start(std::shared_ptr<Transfer> transfer) {
    asio::dispatch(strand_, [self = shared_from_this(), t = std::move(transfer)]() mutable {
        // A start that arrives after `shutdown` drops its transfer without calling `complete`,
        // just as `shutdown` does with running ones.
        if (self->closing_) return;
        CURL* easy = t->easy();
        // Idle time counts from here; `arm_stall` reads this moment for its first deadline.
        t->touch();
        if (CURLMcode rc = curl_multi_add_handle(self->multi_, easy); rc != CURLM_OK) {
            // A transfer curl refuses never enters `running_`, so `finish` would ignore it; its
            // completion is called here instead.
            auto complete = std::move(t->complete);
            complete(qz::unexpected(ClientError::Network{curl_multi_strerror(rc), false}));
            return;
        }
        auto& r = self->running_[easy];
        r.transfer = std::move(t);
        if (self->settings_.stall_timeout) {
            r.stall = std::make_unique<asio::steady_timer>(self->strand_);
            self->arm_stall(r.transfer);
        }
    });
}

void CurlMulti::abort(std::weak_ptr<Transfer> transfer, ClientError error) {
    // Posted, not dispatched, so the transfer is not torn down inside the caller's own stack,
    // which might be a curl callback. If it has finished by then, the lookup in `running_` makes
    // this a no-op.
    asio::post(strand_, [weak = weak_from_this(), transfer = std::move(transfer),
                         error = std::move(error)]() mutable {
        auto self = weak.lock();
        auto t = transfer.lock();
        if (!self || !t || !self->running_.contains(t->easy())) return;
        // The error is recorded before `finish`, which asks the transfer for its outcome.
        t->fail(std::move(error));
        self->finish(t->easy(), CURLE_ABORTED_BY_CALLBACK);
    });
}

void CurlMulti::arm_stall(const std::shared_ptr<Transfer>& t) {
    auto it = running_.find(t->easy());
    if (it == running_.end() || !it->second.stall) return;
    const auto limit = *settings_.stall_timeout;
    it->second.stall->expires_at(t->last_activity() + limit);
    it->second.stall->async_wait([weak = weak_from_this(), wt = std::weak_ptr<Transfer>(t),
                                  limit](boost::system::error_code ec) {
        auto self = weak.lock();
        auto t = wt.lock();
        if (ec || !self || !t || !self->running_.contains(t->easy())) return;
        // Activity only updates a timestamp and does not touch the timer. With a 30 s limit and
        // data last seen at 20 s, the timer fires at 30 s, finds 10 s of silence and re-arms for
        // 50 s.
        if (std::chrono::steady_clock::now() - t->last_activity() < limit) {
            self->arm_stall(t);
            return;
        }
        t->fail(ClientError::Network{
            "timed out: no data sent or received for " + std::to_string(limit.count()) + " ms", true});
        self->finish(t->easy(), CURLE_OPERATION_TIMEDOUT);
    });
}

int CurlMulti::on_socket(CURL*, curl_socket_t fd, int what, void* self_ptr, void*) {
    auto* self = static_cast<CurlMulti*>(self_ptr);
    // Handled even while closing, so the descriptor is released before curl goes on to close it.
    if (what == CURL_POLL_REMOVE) {
        if (auto it = self->sockets_.find(fd); it != self->sockets_.end()) {
            it->second->stop();
            self->sockets_.erase(it);
        }
        return 0;
    }
    if (self->closing_) return 0;
    auto& w = self->sockets_[fd];
    if (!w) {
        w = std::make_shared<Watch>(self->strand_, fd);
        boost::system::error_code ec;
        w->sd.assign(fd, ec);
        if (ec) {
            // The slot created by `sockets_[fd]` is removed again, so no watch without a
            // descriptor stays behind; -1 reports the failure to curl.
            self->sockets_.erase(fd);
            return -1;
        }
    }
    w->what = what;
    self->arm(w);
    return 0;
}

int CurlMulti::on_timer(CURLM*, long timeout_ms, void* self_ptr) {
    auto* self = static_cast<CurlMulti*>(self_ptr);
    if (self->closing_) return 0;
    // Curl passes -1 to drop its timer. Any other value replaces the pending wait, whose handler
    // then sees an error code and returns.
    if (timeout_ms < 0) {
        self->timer_.cancel();
        return 0;
    }
    // Never called back from inside curl: even a zero wait goes through the strand.
    self->timer_.expires_after(std::chrono::milliseconds(timeout_ms));
    self->timer_.async_wait([weak = self->weak_from_this()](boost::system::error_code ec) {
        auto self = weak.lock();
        if (ec || !self || self->closing_) return;
        self->act(CURL_SOCKET_TIMEOUT, 0);
    });
    return 0;
}

void CurlMulti::arm(const std::shared_ptr<Watch>& w) {
    auto wait = [this, w](asio::posix::descriptor_base::wait_type type, bool& pending, int flag) {
        pending = true;
        // Each wait reports once, so the handler re-arms at its end. `pending` refers to a field
        // of the watch, and capturing `w` keeps that field alive until the handler has run.
        w->sd.async_wait(type, [weak = weak_from_this(), w, &pending, flag](boost::system::error_code ec) {
            pending = false;
            auto self = weak.lock();
            if (!self || !w->alive || self->closing_ || ec == asio::error::operation_aborted) return;
            // Curl may have changed its mask during the wait. If it went from read and write to
            // read only, a write event is ignored here and `arm` does not renew that wait.
            const bool wanted = (w->what & flag) != 0;
            if (ec) self->act(w->fd, CURL_CSELECT_ERR);
            else if (wanted) self->act(w->fd, flag == CURL_POLL_IN ? CURL_CSELECT_IN : CURL_CSELECT_OUT);
            // `act` may have stopped this watch through `on_socket`, so `alive` is tested again.
            if (w->alive && !self->closing_) self->arm(w);
        });
    };
    if ((w->what & CURL_POLL_IN) && !w->reading)
        wait(asio::posix::descriptor_base::wait_read, w->reading, CURL_POLL_IN);
    if ((w->what & CURL_POLL_OUT) && !w->writing)
        wait(asio::posix::descriptor_base::wait_write, w->writing, CURL_POLL_OUT);
}

void CurlMulti::act(curl_socket_t fd, int events) {
    // A completion called from `drain` may release the last outside reference; this one keeps the
    // object alive until both calls are done.
    auto keep = shared_from_this();
    int still_running = 0;
    curl_multi_socket_action(multi_, fd, events, &still_running);
    drain();
}

void CurlMulti::drain() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        // The handle and result are copied into arguments before the call, as removing the handle
        // inside `finish` invalidates `msg`.
        if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
    }
}

void CurlMulti::finish(CURL* easy, CURLcode code) {
    // A transfer can be ended by curl, `abort` or the stall timer; whichever comes first removes
    // the entry, and later calls return here, so `complete` runs at most once.
    auto it = running_.find(easy);
    if (it == running_.end()) return;
    Running r = std::move(it->second);
    running_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    if (r.stall) r.stall->cancel();
    auto complete = std::move(r.transfer->complete);
    auto result = r.transfer->outcome(code);
    // Called last, when the entry and the curl handle are already detached, so the completion may
    // start another transfer right away.
    if (complete) complete(std::move(result));
}

} // namespace qz::client::detail
