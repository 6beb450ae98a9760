/*
 * Collects the parts of one HTTP request through chained calls that write straight into a single
 * `Request`. Calls that cannot use their input do not fail on the spot: the first error is kept
 * while the chain goes on, and `take()` returns it in place of the request. Query calls edit the
 * address text itself, starting from the offset given at construction.
 */
#include "qz/client/api_request.hpp"

#include "detail/ascii.hpp"
#include "qz/protocol/url.hpp"

#include <algorithm>

namespace qz::client {

namespace json = qz::protocol::json;

// `target_at` is an offset into `url`: `query` looks for `?` only from there on, and `target`
// returns the text from there. Later edits append or drop a final `?` at or after it, so it stays
// correct.
RequestBuilder::RequestBuilder(std::shared_ptr<HttpClient> client, std::string method,
                               std::string url, std::size_t target_at)
    : client_(std::move(client)), target_at_(target_at) {
    request_.method = std::move(method);
    request_.url = std::move(url);
}

// Replaces instead of adding: earlier headers whose name differs only in letter case are removed
// first, so one entry with this name remains, at the end of the list.
RequestBuilder& RequestBuilder::header(std::string_view name, std::string value) {
    std::erase_if(request_.headers, [&](const Header& h) { return detail::iequals(h.name, name); });
    request_.headers.push_back({std::string(name), std::move(value)});
    return *this;
}

RequestBuilder& RequestBuilder::query(const QueryPairs& pairs) {
    // The address is extended as text: the path before it goes out exactly as the caller wrote it.
    std::string& url = request_.url;
    // With `x=1` as the encoded text, `/a` becomes `/a?x=1`, `/a?` becomes `/a?x=1`, and `/a?b=2`
    // becomes `/a?b=2&x=1`. When the encoded text is empty, `/a?` loses its bare mark and the
    // other two stay as they are.
    const std::string encoded = protocol::form_urlencoded(pairs);
    const auto mark = url.find('?', target_at_);
    if (mark == std::string::npos) {
        if (!encoded.empty())
            url.append("?").append(encoded);
    } else if (mark + 1 == url.size()) {
        if (encoded.empty())
            url.pop_back();
        else
            url.append(encoded);
    } else if (!encoded.empty()) {
        url.append("&").append(encoded);
    }
    return *this;
}

RequestBuilder& RequestBuilder::query_json(const json::Value& object) {
    if (!object.is_object()) {
        // A later error does not replace an earlier one, so `take()` reports the first problem in
        // the chain.
        if (!error_)
            error_ = ClientError::Network{"the query must be a JSON object"};
        return *this;
    }
    // Pairs are gathered first and applied in one go, so an unsupported member leaves the address
    // untouched, even when it follows good ones.
    QueryPairs pairs;
    for (const auto& m : object.as_object()) {
        std::string value;
        switch (m.value.kind()) {
        case json::Value::Kind::string:
            value = m.value.as_string();
            break;
        case json::Value::Kind::boolean:
        case json::Value::Kind::u64:
        case json::Value::Kind::i64:
        case json::Value::Kind::f64:
            json::write_value(value, m.value);
            break;
        // Kinds not listed above, such as null, arrays and nested objects, have no flat text form
        // here and end the call.
        default:
            if (!error_)
                error_ = ClientError::Network{"unsupported query value for " + m.key};
            return *this;
        }
        pairs.emplace_back(m.key, std::move(value));
    }
    return query(pairs);
}

RequestBuilder& RequestBuilder::body(protocol::api::JsonBody body) {
    request_.body = std::vector<std::uint8_t>(body.bytes.begin(), body.bytes.end());
    // A content type set earlier through `header` is kept. One set afterwards replaces this
    // default, because `header` erases the old entry.
    const bool typed =
        std::any_of(request_.headers.begin(), request_.headers.end(),
                    [](const Header& h) { return detail::iequals(h.name, "content-type"); });
    if (!typed)
        request_.headers.push_back({"content-type", std::string(body.content_type)});
    return *this;
}

// Unlike the JSON overload, this one adds no content type. The overloads share one field, so the
// last body set wins.
RequestBuilder& RequestBuilder::body(std::vector<std::uint8_t> bytes) {
    request_.body = std::move(bytes);
    return *this;
}

RequestBuilder& RequestBuilder::body(BodySource source) {
    request_.body = std::move(source);
    return *this;
}

RequestBuilder& RequestBuilder::on_upload(std::function<void(std::uint64_t)> progress) {
    request_.on_upload = std::move(progress);
    return *this;
}

RequestBuilder& RequestBuilder::on_download(std::function<void(std::uint64_t)> progress) {
    request_.on_download = std::move(progress);
    return *this;
}

RequestBuilder& RequestBuilder::sink(BodySink sink) {
    request_.sink = std::move(sink);
    return *this;
}

// The offset is clamped because `substr` throws when it starts past the end. The view points into
// the stored address and must not be used after a later `query` or `take()`.
std::string_view RequestBuilder::target() const {
    return std::string_view(request_.url).substr(std::min(target_at_, request_.url.size()));
}

// Callable on an rvalue only, since it moves the request or the error out and leaves the builder
// spent.
qz::Result<Request, ClientError> RequestBuilder::take() && {
    if (error_)
        return qz::unexpected(std::move(*error_));
    return std::move(request_);
}

} // namespace qz::client
