#pragma once
// A REST request under construction: the HTTP client it will go out on, the request, and the
// first error that arose while preparing it. An error is reported only when the request is
// sent, so a chain of additions never needs checking step by step.

#include "qz/client/error.hpp"
#include "qz/client/http.hpp"
#include "qz/protocol/api_requests.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/json/value.hpp"
#include "qz/protocol/result.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::client {

class RequestBuilder {
public:
    using QueryPairs = std::vector<std::pair<std::string, std::string>>;

    // `url` is absolute; `target_at` is where its path begins.
    RequestBuilder(std::shared_ptr<HttpClient> client, std::string method, std::string url,
                   std::size_t target_at);

    // Sets a header, replacing every earlier value of that name.
    RequestBuilder& header(std::string_view name, std::string value);
    // Appends form-urlencoded pairs after the address's existing query.
    RequestBuilder& query(const QueryPairs& pairs);
    // The members of a JSON object as query pairs: texts as they are, numbers and booleans as
    // JSON writes them. Any other value fails the request when it is sent.
    RequestBuilder& query_json(const protocol::json::Value& object);
    // A record written as compact JSON, with the JSON content type.
    template <class T> RequestBuilder& json(const T& record) {
        return body(protocol::api::json_body(record));
    }
    // A written body; its content type unless the request already names one.
    RequestBuilder& body(protocol::api::JsonBody body);
    RequestBuilder& body(std::vector<std::uint8_t> bytes);
    RequestBuilder& body(BodySource source);
    RequestBuilder& on_upload(std::function<void(std::uint64_t)> progress);
    RequestBuilder& on_download(std::function<void(std::uint64_t)> progress);
    RequestBuilder& sink(BodySink sink);

    const std::shared_ptr<HttpClient>& client() const { return client_; }
    const Request& request() const { return request_; }
    // The address from its path onwards, as it goes out.
    std::string_view target() const;
    // The request, or the first error recorded while preparing it.
    qz::Result<Request, ClientError> take() &&;

private:
    std::shared_ptr<HttpClient> client_;
    Request request_;
    std::size_t target_at_;
    std::optional<ClientError> error_;
};

} // namespace qz::client
