#pragma once
// The HTTP engine of the client core: a pooled HTTP client on libcurl's multi interface,
// driven by the shared Asio runtime. One `HttpClient` is one connection pool with one set of
// limits; holders share it through shared_ptr.

#include "qz/client/error.hpp"
#include "qz/protocol/result.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

typedef struct x509_st X509;
typedef struct x509_store_st X509_STORE;

namespace qz::client {

namespace detail {
class CurlMulti;
}

// Streamed request bodies are handed to the HTTP client in pieces of at most this size, so an
// upload never holds more than one piece of the file in memory.
inline constexpr std::size_t kUploadChunk = 262'144;

struct Header {
    std::string name;
    std::string value;
};

// A request body read piece by piece; `size` is sent as the content length.
struct BodySource {
    std::uint64_t size = 0;
    // Fills the buffer from the front and returns the byte count; 0 only at the end.
    std::function<qz::Result<std::size_t, std::error_code>(std::span<std::uint8_t>)> read;
    // Starts over from the first byte, for a request that must be sent again on a new
    // connection; false when the source cannot.
    std::function<bool()> rewind;
};

// A source over a regular file, opened and measured now; ClientError::Io when it cannot be.
qz::Result<BodySource, ClientError> file_body(const std::filesystem::path& path);

// Where an answer's body goes instead of memory.
struct BodySink {
    // Decides, once the answer's head is in, whether its body goes to `write`; a declined body
    // (by default every non-success answer) is kept in Response::body.
    std::function<bool(std::uint16_t status, const std::vector<Header>& headers)> accept;
    // Takes the next piece of the body; an error aborts the request with ClientError::Io.
    std::function<std::error_code(std::span<const std::uint8_t>)> write;
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers;
    // No body, a body held in memory, or a streamed one.
    std::variant<std::monostate, std::vector<std::uint8_t>, BodySource> body;
    // Called after each piece of the request body is handed over, with the running total.
    std::function<void(std::uint64_t)> on_upload;
    std::optional<BodySink> sink;
    // Called after each piece of the answer body arrives, with the running total.
    std::function<void(std::uint64_t)> on_download;
};

struct Response {
    std::uint16_t status = 0;
    // Names in lower case, in the order received.
    std::vector<Header> headers;
    // Empty when the body went to the request's sink.
    std::vector<std::uint8_t> body;
    bool streamed = false;

    // The first value of a header, by case-insensitive name.
    std::optional<std::string_view> header(std::string_view name) const;
};

// The only trust anchor for a server: its certificate replaces the platform's trust whole.
class TlsConfig {
public:
    // Nothing when the bytes are not one DER certificate.
    static std::optional<TlsConfig> from_der(std::span<const std::uint8_t> der);
    // A fresh store holding only the anchor; the caller owns it.
    X509_STORE* new_store() const;

private:
    explicit TlsConfig(std::shared_ptr<X509> anchor) : anchor_(std::move(anchor)) {}
    std::shared_ptr<X509> anchor_;
};

struct HttpSettings {
    std::string user_agent = "qz-client/1.7.0";
    // TCP and TLS connection set-up.
    std::chrono::milliseconds connect_timeout{10'000};
    // From sending until the answer body has been read; none for no total limit.
    std::optional<std::chrono::milliseconds> total_timeout;
    // Longest time without a byte moving in either direction; none for no limit.
    std::optional<std::chrono::milliseconds> stall_timeout;
    // Largest answer body held in memory (a sink's body is not counted); a larger one ends the
    // request as ClientError::Network and none of it is kept. None for no limit.
    std::optional<std::uint64_t> max_body;
    // Ignore the environment's proxy settings (always for a loopback server).
    bool no_proxy = false;
    // Nothing: the platform's trust.
    std::optional<TlsConfig> tls;
    // Replaces the platform's CA bundle file when set (tests of the trust rules).
    std::optional<std::filesystem::path> platform_ca_file;
    // Fixed name resolutions in curl's "host:port:address" form (tests of non-local names).
    std::vector<std::string> resolve;
};

// A client must not outlive the runtime whose executor it was given (like every object bound
// to an io_context). Requests still pending when the runtime goes are dropped with it.
class HttpClient {
public:
    // ClientError::Network when the HTTP client cannot be set up.
    static qz::Result<std::shared_ptr<HttpClient>, ClientError> create(
        boost::asio::any_io_executor executor, HttpSettings settings);
    ~HttpClient();

    // Sends one request and reads its answer. Redirects are handed back unchanged. Failures of
    // connection, TLS, time limits and bodies are ClientError::Network (a sink's failure
    // ClientError::Io). Cancelling the awaiting operation aborts the request. Callbacks of the
    // request run on the client's strand, one at a time and in order. Thread-safe.
    boost::asio::awaitable<qz::Result<Response, ClientError>> send(Request request);

    const HttpSettings& settings() const;

private:
    explicit HttpClient(std::shared_ptr<detail::CurlMulti> multi) : multi_(std::move(multi)) {}
    std::shared_ptr<detail::CurlMulti> multi_;
};

} // namespace qz::client
