/*
 * Sends HTTP requests through a shared CurlMulti, and supplies request bodies read from files and
 * a TLS trust anchor read from DER. send prepares a Transfer, then StartTransfer ties the awaiting
 * coroutine to it: the outcome is posted to the coroutine's executor, and cancelling the coroutine
 * aborts the transfer.
 */
#include "qz/client/http.hpp"

#include "detail/ascii.hpp"
#include "detail/curl_multi.hpp"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <openssl/err.h>
#include <openssl/x509.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace asio = boost::asio;

namespace qz::client {

using Outcome = qz::Result<Response, ClientError>;

qz::Result<std::shared_ptr<HttpClient>, ClientError> HttpClient::create(asio::any_io_executor executor,
                                                                        HttpSettings settings) {
    auto multi = detail::CurlMulti::create(std::move(executor), std::move(settings));
    if (!multi) return qz::unexpected(std::move(multi).error());
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(*multi)));
}

HttpClient::~HttpClient() = default;

const HttpSettings& HttpClient::settings() const { return multi_->settings(); }

namespace {

// Starts a transfer for an asynchronous operation and completes the operation's handler on its
// own executor. A named type rather than a lambda: the initiation is copied into a coroutine
// frame, where lambda captures have not always survived.
struct StartTransfer {
    template <class Handler>
    void operator()(Handler handler, std::shared_ptr<detail::CurlMulti> multi,
                    std::shared_ptr<detail::Transfer> t) const {
        // Slot and executor are read here because the handler is moved away just below. A handler
        // without an executor of its own completes on the strand.
        auto slot = asio::get_associated_cancellation_slot(handler);
        auto ex = asio::get_associated_executor(handler, multi->strand());
        // Shared ownership lets the completion lambdas be copied even when the handler itself can
        // only be moved.
        auto h = std::make_shared<Handler>(std::move(handler));
        t->complete = [h, ex](Outcome result) {
            asio::post(ex, [h, r = std::make_shared<Outcome>(std::move(result))]() mutable {
                // Cleared before the handler runs, so a later cancellation cannot reach a transfer
                // that has ended.
                asio::get_associated_cancellation_slot(*h).clear();
                std::move (*h)(std::move(*r));
            });
        };
        // Assigned before the start so that the completion never races the assignment.
        if (slot.is_connected()) {
            // Held weakly, so that a slot still connected does not prolong the life of the
            // transfer.
            slot.assign([multi, w = std::weak_ptr<detail::Transfer>(t)](asio::cancellation_type) {
                multi->abort(w, ClientError::Network{"the request was cancelled", false});
            });
        }
        multi->start(std::move(t));
    }
};

} // namespace

asio::awaitable<Outcome> HttpClient::send(Request request) {
    auto transfer = detail::Transfer::make(multi_->settings(), std::move(request));
    if (!transfer) co_return qz::unexpected(std::move(transfer).error());
    // The awaiting task keeps the pool alive until its request is done.
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Outcome)>(
        StartTransfer{}, asio::use_awaitable, multi_, std::move(*transfer));
}

std::optional<std::string_view> Response::header(std::string_view name) const {
    // The first match wins when a name is repeated. The view points into this Response, so it must
    // not outlive it or a change to its headers.
    for (const auto& h : headers)
        if (detail::iequals(h.name, name)) return std::string_view(h.value);
    return std::nullopt;
}

qz::Result<BodySource, ClientError> file_body(const std::filesystem::path& path) {
    // Reads errno, so it must be called straight after the failed call. When fstat fails, the
    // error is built before "owner" closes the descriptor, which could change errno.
    auto io = [] { return qz::unexpected(ClientError::Io{std::error_code(errno, std::system_category())}); };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return io();
    auto owner = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    struct stat st {};
    if (::fstat(fd, &st) != 0) return io();
    // Opening a directory read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) return qz::unexpected(ClientError::Io{std::make_error_code(std::errc::is_a_directory)});
    BodySource source;
    source.size = static_cast<std::uint64_t>(st.st_size);
    // Reads until the buffer is full or the file ends, so a short count means the end: 10 bytes
    // through an 8-byte buffer give 8, then 2, then 0.
    source.read = [owner](std::span<std::uint8_t> buf) -> qz::Result<std::size_t, std::error_code> {
        size_t filled = 0;
        while (filled < buf.size()) {
            ssize_t n = ::read(*owner, buf.data() + filled, buf.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return qz::unexpected(std::error_code(errno, std::system_category()));
            if (n == 0) break;
            filled += static_cast<size_t>(n);
        }
        return filled;
    };
    // Both callbacks hold "owner": they share one file offset, and the descriptor closes when the
    // last copy goes.
    source.rewind = [owner] { return ::lseek(*owner, 0, SEEK_SET) == 0; };
    return source;
}

std::optional<TlsConfig> TlsConfig::from_der(std::span<const std::uint8_t> der) {
    const unsigned char* p = der.data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (cert == nullptr) {
        // Otherwise the parse errors would stay in this thread's OpenSSL queue and could be taken
        // for those of a later call.
        ERR_clear_error();
        return std::nullopt;
    }
    std::shared_ptr<X509> owned(cert, X509_free);
    // Trailing bytes mean the file is not one certificate.
    if (p != der.data() + der.size()) return std::nullopt;
    return TlsConfig(std::move(owned));
}

X509_STORE* TlsConfig::new_store() const {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    // The store takes its own reference to the certificate, so freeing the store leaves anchor_
    // intact. The caller owns the returned store.
    if (X509_STORE_add_cert(store, anchor_.get()) != 1) {
        X509_STORE_free(store);
        return nullptr;
    }
    return store;
}

} // namespace qz::client
