/*
 * Accepts TLS connections on a loopback port and runs one coroutine for each, which reads
 * requests, hashes their bodies, asks the test's route for a reply, records the request and writes
 * the reply. Two threads run the shared io_context, so the route may run on either, at the same
 * time for different connections. The request list and connection count share one mutex, and a
 * waiting test is woken through the condition variable. Generated bodies are cut from one
 * repeating block, so their size costs no memory.
 */
#include "support/https_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <openssl/evp.h>

#include <algorithm>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace qz::client::test {

namespace {

using Stream = asio::ssl::stream<tcp::socket>;
// Unit of both body reads and pattern writes: 262144 bytes.
constexpr std::size_t kPiece = 256 * 1024;

// Incremental SHA-256. done() finishes the digest, so each hash needs its own object.
struct Sha {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Sha() { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
    ~Sha() { EVP_MD_CTX_free(ctx); }
    void update(const void* p, std::size_t n) { EVP_DigestUpdate(ctx, p, n); }
    std::array<std::uint8_t, 32> done() {
        std::array<std::uint8_t, 32> out{};
        EVP_DigestFinal_ex(ctx, out.data(), nullptr);
        return out;
    }
};

// A block of the pattern long enough to start a piece at any offset modulo 251.
const std::vector<std::uint8_t>& pattern_block() {
    static const std::vector<std::uint8_t> block = [] {
        // A piece starts at index 250 at the latest, so it ends at 250 + 262144 = 262394, inside
        // the block's 262395 bytes.
        std::vector<std::uint8_t> b(kPiece + 251);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = pattern_byte(i);
        return b;
    }();
    return block;
}

asio::awaitable<void> write_pattern(Stream& s, std::uint64_t from, std::uint64_t to) {
    const auto& block = pattern_block();
    while (from < to) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, to - from));
        // Starting at from % 251 keeps the pattern unbroken between pieces: the second piece
        // begins at 262144 % 251 = 100. The block is static, so the buffer outlives the suspended
        // write.
        co_await asio::async_write(s, asio::buffer(block.data() + from % 251, n), asio::use_awaitable);
        from += n;
    }
}

// Keeps the connection open, answering nothing, until the client closes it.
asio::awaitable<void> hold(Stream& s) {
    std::array<char, 4096> sink{};
    // The loop has no exit of its own: when the client closes, the read throws and the exception
    // unwinds to the catch in session().
    for (;;) co_await s.async_read_some(asio::buffer(sink), asio::use_awaitable);
}

// Takes the stream by value so that the coroutine owns the connection; the server is only
// referenced and has to outlive it.
asio::awaitable<void> session(HttpsServer& server, Stream s) {
    try {
        co_await s.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::buffer_body> parser;
            // Beast limits request bodies by default, which would refuse large uploads.
            parser.body_limit(boost::none);
            co_await http::async_read_header(s, buffer, parser, asio::use_awaitable);
            Recorded rec;
            const auto& head = parser.get();
            rec.method = std::string(head.method_string());
            rec.target = std::string(head.target());
            for (const auto& f : head) {
                std::string name(f.name_string());
                // Recorded::header() compares names exactly, so they are stored in lower case.
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                rec.headers.emplace_back(std::move(name), std::string(f.value()));
            }
            Sha sha;
            std::vector<char> piece(kPiece);
            while (!parser.is_done()) {
                parser.get().body().data = piece.data();
                parser.get().body().size = piece.size();
                boost::system::error_code ec;
                co_await http::async_read(s, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
                // need_buffer only says that the piece is full while more body follows; any other
                // error ends the connection.
                if (ec && ec != http::error::need_buffer) throw boost::system::system_error(ec);
                // The parser leaves the unused space in size. If 100 bytes arrived, size is 262044
                // and n is 100.
                std::size_t n = piece.size() - parser.get().body().size;
                sha.update(piece.data(), n);
                // Only the kept copy is limited; body_size and the hash cover the whole body.
                if (rec.body.size() + n <= Recorded::kKeptBody) rec.body.append(piece.data(), n);
                rec.body_size += n;
            }
            rec.sha256 = sha.done();
            const bool keep_alive = parser.keep_alive();
            Reply reply = server.route()(rec);
            // Recorded before anything is sent, so a client that has its answer finds the request
            // in requests(), and held requests count too.
            server.record(rec);
            if (reply.hold) co_await hold(s);

            http::response<http::string_body> res{static_cast<http::status>(reply.status), 11};
            for (const auto& [k, v] : reply.headers) res.set(k, v);
            res.keep_alive(keep_alive && !reply.close_delimited);
            const std::uint64_t length = reply.generated ? reply.generated : reply.body.size();
            if (!reply.generated) res.body() = reply.body;
            if (!reply.close_delimited) res.content_length(length);
            http::response_serializer<http::string_body> sr(res);
            // Only the head goes out here. The body is written separately so that it can stop
            // early.
            co_await http::async_write_header(s, sr, asio::use_awaitable);
            // With a length of 1000 and stall_after 300, the head promises 1000 bytes but 300 are
            // sent before the hold. A stall_after beyond the length sends the full body.
            const std::uint64_t stop = std::min(length, reply.stall_after.value_or(length));
            if (reply.generated) {
                co_await write_pattern(s, 0, stop);
            } else {
                co_await asio::async_write(s, asio::buffer(reply.body.data(), static_cast<std::size_t>(stop)),
                                           asio::use_awaitable);
            }
            if (reply.stall_after) co_await hold(s);
            if (!keep_alive || reply.close_delimited) break;
        }
        boost::system::error_code ignored;
        s.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    } catch (const std::exception&) {
        // The client went away or spoke badly; the connection just ends.
    }
}

} // namespace

// The acceptor is built on io, so io has to be declared before it.
struct HttpsServer::Impl {
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::vector<std::thread> threads;
};

std::optional<std::string> Recorded::header(std::string_view name) const {
    // The first match wins; name must be given in lower case.
    for (const auto& [k, v] : headers)
        if (k == name) return v;
    return std::nullopt;
}

std::array<std::uint8_t, 32> pattern_sha256(std::uint64_t size) {
    Sha sha;
    const auto& block = pattern_block();
    // Walks the same pieces as write_pattern(), so the result equals the hash of a generated body
    // of this size. Size 0 gives the hash of empty input.
    for (std::uint64_t at = 0; at < size;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at));
        sha.update(block.data() + at % 251, n);
        at += n;
    }
    return sha.done();
}

std::array<std::uint8_t, 32> sha256(std::string_view data) {
    Sha sha;
    sha.update(data.data(), data.size());
    return sha.done();
}

HttpsServer::HttpsServer(const Issued& certificate, Route route, bool ipv6)
    : impl_(std::make_unique<Impl>()), route_(std::move(route)) {
    impl_->tls.use_certificate_chain(asio::buffer(certificate.cert_pem));
    impl_->tls.use_private_key(asio::buffer(certificate.key_pem), asio::ssl::context::pem);
    tcp::endpoint ep(asio::ip::make_address(ipv6 ? "::1" : "127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    // Port 0 let the system choose, so the real port is known only after the bind.
    port_ = impl_->acceptor.local_endpoint().port();
    asio::co_spawn(
        impl_->io,
        [this]() -> asio::awaitable<void> {
            for (;;) {
                tcp::socket sock = co_await impl_->acceptor.async_accept(asio::use_awaitable);
                sock.set_option(tcp::no_delay(true));
                count_connection();
                // Each session is spawned on its own, so a held or stalled connection does not
                // stop the accept loop.
                asio::co_spawn(impl_->io, session(*this, Stream(std::move(sock), impl_->tls)), asio::detached);
            }
        },
        asio::detached);
    for (int i = 0; i < 2; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

HttpsServer::~HttpsServer() {
    // Stopping makes run() return on both threads; they must be joined before the members that the
    // sessions use are destroyed.
    impl_->io.stop();
    for (auto& t : impl_->threads) t.join();
}

std::string HttpsServer::url(std::string_view path, std::string_view host) const {
    return "https://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

void HttpsServer::record(Recorded r) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(r));
    }
    // Signalled after the lock is released, so a woken waiter does not block on it again.
    cv_.notify_all();
}

void HttpsServer::count_connection() {
    std::lock_guard lock(mutex_);
    ++connections_;
}

std::vector<Recorded> HttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, since sessions may append at any moment.
    return requests_;
}

bool HttpsServer::wait_for(std::size_t n, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    // The count is checked before sleeping, so requests that already arrived are not missed.
    return cv_.wait_for(lock, deadline, [&] { return requests_.size() >= n; });
}

std::size_t HttpsServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

} // namespace qz::client::test
