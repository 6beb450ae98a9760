#pragma once
// One curl multi handle (one connection pool) driven by Asio: curl tells which sockets to watch
// and when to wake it, and the strand calls curl back. Every curl call happens on the strand.

#include "detail/curl_transfer.hpp"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <memory>
#include <unordered_map>

namespace qz::client::detail {

class CurlMulti : public std::enable_shared_from_this<CurlMulti> {
public:
    using Strand = boost::asio::strand<boost::asio::any_io_executor>;

    static qz::Result<std::shared_ptr<CurlMulti>, ClientError> create(
        boost::asio::any_io_executor executor, HttpSettings settings);
    ~CurlMulti();

    const HttpSettings& settings() const { return settings_; }
    const Strand& strand() const { return strand_; }

    // Adds the transfer to the pool; `complete` is called once, on the strand. Thread-safe.
    void start(std::shared_ptr<Transfer> transfer);
    // Ends the transfer with this error if it is still running. Thread-safe.
    void abort(std::weak_ptr<Transfer> transfer, ClientError error);
    // Drops every transfer without completing it (the runtime is going away).
    void shutdown();

private:
    struct Watch;
    CurlMulti(boost::asio::any_io_executor executor, HttpSettings settings);

    static int on_socket(CURL* easy, curl_socket_t fd, int what, void* self, void* watch);
    static int on_timer(CURLM* multi, long timeout_ms, void* self);
    void arm(const std::shared_ptr<Watch>& w);
    void act(curl_socket_t fd, int events);
    void drain();
    void finish(CURL* easy, CURLcode code);
    void arm_stall(const std::shared_ptr<Transfer>& t);

    HttpSettings settings_;
    Strand strand_;
    CURLM* multi_ = nullptr;
    boost::asio::steady_timer timer_;
    std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> sockets_;
    struct Running {
        std::shared_ptr<Transfer> transfer;
        std::unique_ptr<boost::asio::steady_timer> stall;
    };
    std::unordered_map<CURL*, Running> running_;
    bool closing_ = false;
};

} // namespace qz::client::detail
