#pragma once
// One request on a curl easy handle: its options, its callbacks and the answer it collects.
// Everything here runs on the owning client's strand once the handle is in the multi.

#include "qz/client/http.hpp"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace qz::client::detail {

using Completion = std::function<void(qz::Result<Response, ClientError>)>;

class Transfer {
public:
    // Validates the request and sets up its handle; ClientError::Network when it cannot be sent.
    static qz::Result<std::shared_ptr<Transfer>, ClientError> make(const HttpSettings& settings,
                                                                   Request request);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }
    std::chrono::steady_clock::time_point last_activity() const { return last_activity_; }
    void touch() { last_activity_ = std::chrono::steady_clock::now(); }

    // Ends the transfer with this error whatever curl reports next.
    void fail(ClientError error) {
        if (!error_) error_ = std::move(error);
    }
    // The request's result once curl is done with it.
    qz::Result<Response, ClientError> outcome(CURLcode code);

    Completion complete;

private:
    Transfer(const HttpSettings& settings, Request request);

    static size_t on_header(char* data, size_t size, size_t count, void* self);
    static size_t on_write(char* data, size_t size, size_t count, void* self);
    static size_t on_read(char* data, size_t size, size_t count, void* self);
    static int on_seek(void* self, curl_off_t offset, int origin);
    static CURLcode on_ssl_ctx(CURL* easy, void* ssl_ctx, void* tls);

    std::string redact(std::string text) const;
    // Fails the transfer and drops what was collected when the in-memory body would pass its cap.
    bool over_cap(std::uint64_t size);

    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    curl_slist* resolve_ = nullptr;
    Request request_;
    std::optional<TlsConfig> tls_;
    std::optional<std::uint64_t> max_body_;
    std::array<char, CURL_ERROR_SIZE> errbuf_{};
    std::optional<ClientError> error_;
    std::chrono::steady_clock::time_point last_activity_ = std::chrono::steady_clock::now();

    Response response_;
    bool head_done_ = false;
    bool to_sink_ = false;
    std::uint64_t uploaded_ = 0;
    std::uint64_t downloaded_ = 0;
};

} // namespace qz::client::detail
