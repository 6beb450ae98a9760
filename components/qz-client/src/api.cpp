/*
 * Builds the HTTP requests of the client, sends them to one server and turns the answers into
 * records or a ClientError. A call starts in req or req_with, which add the API root and the
 * bearer token, and then takes one of two roads. The sealed road goes through exchange and yields
 * the bytes of the answer; the unsealed one goes through send_checked, where check turns each
 * status outside 200 to 299 into an error. Uploads and downloads take the unsealed road on a
 * client of their own, whose time limit suits long bodies. ApiClient::create must come first,
 * since it makes the Server that holds the address and both HTTP clients.
 */
#include "qz/client/api.hpp"
#include "qz/client/files.hpp"

#include "api_answer_text.hpp"
#include "qz/client/transport.hpp"
#include "qz/protocol/transport.hpp"

#include <charconv>
#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace qz::client {

namespace asio = boost::asio;
namespace json = qz::protocol::json;
namespace seal = qz::protocol::transport;
using protocol::Url;

namespace {

// Starts with a slash and ends without one, so it fits between an address stripped of its trailing
// slashes and an endpoint that begins with a slash.
constexpr std::string_view kApiRoot = "/api/v1";

std::string_view without_trailing_slashes(std::string_view s) {
    while (!s.empty() && s.back() == '/')
        s.remove_suffix(1);
    return s;
}

// Reserves the joined length first, so neither append has to reallocate.
std::string concat(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
}

// Non-ASCII bytes of a path as %XX; everything else as given, so the checks a caller ran on
// the text still describe what goes out.
std::string encode_high_bytes(std::string_view path) {
    // UTF-8 "é" is the bytes C3 A9 and leaves as "%C3%A9": the high four bits pick the first
    // digit, the low four the second.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        // Compared as unsigned, because plain char may be signed and a high byte would then be
        // negative and pass as ASCII. A "%" already in the path is kept too, so existing escapes
        // are not escaped twice.
        if (u < 0x80) {
            out.push_back(c);
            continue;
        }
        out.push_back('%');
        out.push_back(kHex[u >> 4]);
        out.push_back(kHex[u & 0xF]);
    }
    return out;
}

// Views the bytes without copying them; the bytes must outlive every use of the result.
std::string_view as_text(const Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::string channel_path(const protocol::Uuid& channel) {
    return "/channels/" + protocol::to_string(channel);
}

std::string message_path(const protocol::Uuid& channel, const protocol::Uuid& message) {
    return channel_path(channel) + "/messages/" + protocol::to_string(message);
}

// Shared by set_overwrite and delete_overwrite, so both address the same resource:
// /channels/{channel}/overwrites/{kind}/{target}.
std::string overwrite_path(const protocol::Uuid& channel, protocol::OverwriteKind kind,
                           const protocol::Uuid& target) {
    return concat(concat(channel_path(channel), "/overwrites/"),
                  protocol::overwrite_kind_text(kind)) +
           "/" + protocol::to_string(target);
}

// The address text of a WebSocket endpoint under the API root.
std::string websocket_url(const Url& base, std::string_view endpoint) {
    Url ws = base;
    ws.set_scheme("wss");
    return concat(concat(without_trailing_slashes(ws.href()), kApiRoot), endpoint);
}

} // namespace

// Filled once by create and then shared by every ApiClient that with_token derives, so a change of
// token keeps the address and both HTTP clients.
struct ApiClient::Server {
    asio::any_io_executor executor;
    Url base;
    std::string base_text; // without trailing "/"
    std::shared_ptr<HttpClient> request;
    std::shared_ptr<HttpClient> transfer;
};

// ---- Address ----

qz::Result<json::Value, ClientError> json_answer(std::string_view plaintext) {
    // An answer without a body counts as JSON null, not as a parse error, so a call whose success
    // carries no content still succeeds.
    if (plaintext.empty())
        return json::Value(nullptr);
    auto document = json::Document::parse(plaintext);
    if (!document)
        return qz::unexpected(
            ClientError::Other{concat(texts::kBadAnswer, document.error().to_string())});
    // The value is moved out of the parsed document, which ends with this function.
    return std::move(*document).release();
}

// Brings a typed address into the one form the client works with: surrounding white space and
// trailing slashes go, a missing scheme becomes https, and plain http is raised to https for a
// loopback host. Every refusal is an InvalidUrl, with the parser's text or the fixed text of the
// rule that failed.
qz::Result<Url, ClientError> api::parse_base(std::string_view typed) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!typed.empty() && space(typed.front()))
        typed.remove_prefix(1);
    while (!typed.empty() && space(typed.back()))
        typed.remove_suffix(1);
    typed = without_trailing_slashes(typed);
    const std::string text = typed.find("://") != std::string_view::npos
                                 ? std::string(typed)
                                 : concat("https://", typed);
    auto url = Url::parse(text);
    if (!url)
        return qz::unexpected(ClientError::InvalidUrl{std::string(protocol::to_text(url.error()))});
    // Only a loopback address is raised to https. The scheme is changed as a side effect of the
    // condition, and the branch is entered only when that change fails.
    if (url->scheme() == "http" && seal::loopback(*url) && !url->set_scheme("https"))
        return qz::unexpected(ClientError::InvalidUrl{std::string(texts::kHttpsRequired)});
    // An http address of another machine still has its scheme here and is refused, so a user who
    // typed http for a remote server is told to enter an https address.
    if (url->scheme() != "https" || !seal::authenticated_url(*url))
        return qz::unexpected(ClientError::InvalidUrl{std::string(texts::kCertifiedHttps)});
    return std::move(*url);
}

std::string DownloadSource::path() const {
    using protocol::to_string;
    // One overload for each kind of source. std::visit needs all of them, so a new alternative of
    // the variant does not compile until it has a path here.
    struct Path {
        std::string operator()(const Attachment& a) const {
            return "/attachments/" + to_string(a.id);
        }
        std::string operator()(const Knowledge& k) const {
            return "/ai/knowledge/" + to_string(k.id) + "/original";
        }
        std::string operator()(const NoticeFile& n) const {
            return "/notices/" + to_string(n.notice) + "/files/" + to_string(n.file);
        }
    };
    return std::visit(Path{}, source);
}

// ---- Client ----

qz::Result<ApiClient, ClientError> ApiClient::create(asio::any_io_executor executor,
                                                     std::string_view address, std::string token) {
    // The address is checked before the settings are built, because the TLS and proxy choices
    // depend on the parsed address. The first step that fails ends the call with its own error.
    auto base = api::parse_base(address);
    if (!base)
        return qz::unexpected(std::move(base).error());
    auto settings = transport::builder(*base);
    if (!settings)
        return qz::unexpected(std::move(settings).error());

    // Copied, because the transfer client below starts from the same settings and must not inherit
    // these limits. A request on this client has 30 seconds in total and may hold an answer of at
    // most 64 MiB.
    HttpSettings request_settings = *settings;
    request_settings.total_timeout = transport::kRequestTotalLimit;
    request_settings.max_body = transport::kSealedAnswerLimit;
    auto request = HttpClient::create(executor, std::move(request_settings));
    if (!request)
        return qz::unexpected(std::move(request).error());

    // Gets a limit on silence instead of on the total: a large file may take longer than 30
    // seconds, but 60 seconds without data end the transfer. No body limit is added here, so a
    // caller that keeps a body in memory has to bound it, as attachment_bytes does.
    HttpSettings transfer_settings = std::move(*settings);
    transfer_settings.stall_timeout = transport::kTransferStallLimit;
    auto transfer = HttpClient::create(executor, std::move(transfer_settings));
    if (!transfer)
        return qz::unexpected(std::move(transfer).error());

    auto server = std::make_shared<Server>();
    // Moved only now, after both HTTP clients were given their copies.
    server->executor = std::move(executor);
    // Has to be taken before the next line moves the base away.
    server->base_text = std::string(without_trailing_slashes(base->href()));
    server->base = std::move(*base);
    server->request = std::move(*request);
    server->transfer = std::move(*transfer);
    return ApiClient(std::move(server), std::move(token));
}

// The new client differs in its token alone. This client keeps its own token, and requests already
// built with it are not affected.
ApiClient ApiClient::with_token(std::string token) const {
    return ApiClient(server_, std::move(token));
}

const std::shared_ptr<HttpClient>& ApiClient::request_client() const {
    return server_->request;
}
const std::shared_ptr<HttpClient>& ApiClient::transfer_client() const {
    return server_->transfer;
}

const asio::any_io_executor& ApiClient::executor() const {
    return server_->executor;
}

std::string ApiClient::server_url() const {
    return server_->base_text;
}

std::string ApiClient::auth_header() const {
    return concat("Bearer ", token_);
}

std::string ApiClient::gateway_url() const {
    return websocket_url(server_->base, "/gateway");
}

// The optional is always filled here. The bearer header travels beside the address because a
// WebSocket handshake is not built by req_with, which adds it to ordinary requests.
std::optional<RelayEndpoint> ApiClient::relay_endpoint() const {
    return RelayEndpoint{websocket_url(server_->base, "/p2p/relay"), auth_header()};
}

// Uses the client with the total limit; transfers call req_with and name the other client.
RequestBuilder ApiClient::req(std::string_view method, std::string_view path) const {
    return req_with(server_->request, method, path);
}

RequestBuilder ApiClient::req_with(const std::shared_ptr<HttpClient>& client,
                                   std::string_view method, std::string_view path) const {
    // The path must begin with a slash, as nothing is put between it and the API root.
    std::string url = concat(concat(server_->base_text, kApiRoot), encode_high_bytes(path));
    // The path starts after "scheme://authority".
    const std::size_t authority = server_->base.scheme().size() + 3;
    std::size_t target_at = url.find('/', authority);
    if (target_at == std::string::npos)
        target_at = url.size();
    RequestBuilder builder(client, std::string(method), std::move(url), target_at);
    // With an empty token the header is left out entirely, so a client without a login does not
    // send a bare "Bearer ".
    if (!token_.empty())
        builder.header("authorization", auth_header());
    return builder;
}

// Passes an answer with a 2xx status through untouched. Any other becomes an Api error that keeps
// the status and takes its code and message from the server's JSON error body when there is one.
qz::Result<Response, ClientError> ApiClient::check(Response answer) {
    if (answer.status >= 200 && answer.status <= 299)
        return answer;
    const std::string text =
        detail::answer_text(as_text(answer.body), answer.header("content-type"));
    if (auto body = json::from_text<protocol::api::ErrorBody>(text))
        return qz::unexpected(
            ClientError::Api{answer.status, std::move(body->code), std::move(body->message)});
    // Without such a body the code is "http" and the message is the first of these that is not
    // empty: the text of the answer, the reason phrase of the status, the word "error". A 502 with
    // the plain text "bad upstream" is thus shown with that text, and the message is never empty.
    std::string message = text;
    if (message.empty())
        message = std::string(detail::reason_phrase(answer.status));
    if (message.empty())
        message = "error";
    return qz::unexpected(ClientError::Api{answer.status, "http", std::move(message)});
}

ClientError ApiClient::bad_answer(const json::Error& e) {
    return ClientError::Other{concat(texts::kBadAnswer, e.to_string())};
}

// ---- The sealed road ----

asio::awaitable<qz::Result<Bytes, ClientError>> ApiClient::exchange(RequestBuilder request) const {
    // The result is the bytes of the answer alone, without status or headers; a call that needs
    // those goes through send_open.
    return transport::exchange(std::move(request), seal::SecretBytes(seal::as_bytes(token_)));
}

namespace {

// Waits for the answer and drops its bytes, so that a call without a result still reports its
// failure unchanged.
asio::awaitable<qz::Result<void, ClientError>>
discard(asio::awaitable<qz::Result<Bytes, ClientError>> answer) {
    auto got = co_await std::move(answer);
    if (!got)
        co_return qz::unexpected(std::move(got).error());
    co_return qz::Result<void, ClientError>{};
}

// For callers that take whatever JSON arrives: nothing is checked against a record type, and an
// empty answer becomes null.
asio::awaitable<qz::Result<json::Value, ClientError>>
any_json(asio::awaitable<qz::Result<Bytes, ClientError>> answer) {
    auto got = co_await std::move(answer);
    if (!got)
        co_return qz::unexpected(std::move(got).error());
    co_return json_answer(as_text(*got));
}

} // namespace

// Not a coroutine itself: it hands on the awaitable of discard, and nothing runs until the caller
// awaits it.
asio::awaitable<qz::Result<void, ClientError>> ApiClient::send_empty(RequestBuilder request) const {
    return discard(exchange(std::move(request)));
}

RequestBuilder ApiClient::json_request(std::string_view method, std::string_view path,
                                       const std::optional<json::Value>& query,
                                       const std::optional<json::Value>& body) const {
    auto request = req(method, path);
    if (query)
        request.query_json(*query);
    // An absent body sends none, while a present value that holds JSON null is still written and
    // sent.
    if (body) {
        protocol::api::JsonBody written;
        json::write_value(written.bytes, *body);
        request.body(std::move(written));
    }
    return request;
}

asio::awaitable<qz::Result<json::Value, ClientError>>
ApiClient::request_json(std::string_view method, std::string_view path,
                        std::optional<json::Value> query, std::optional<json::Value> body) const {
    // The request is complete before the awaitable is returned, so the views of method and path
    // need to stay valid only during the call itself, not until it is awaited.
    return any_json(exchange(json_request(method, path, query, body)));
}

// Shared by the calls that withdraw an offer, delete a message or remove an overwrite; the body of
// a successful answer is ignored.
asio::awaitable<qz::Result<void, ClientError>> ApiClient::delete_(std::string_view path) const {
    return send_empty(req("DELETE", path));
}

asio::awaitable<qz::Result<protocol::Message, ClientError>>
ApiClient::send_message(const protocol::Uuid& channel,
                        const protocol::api::CreateMessageRequest& message) const {
    auto request = req("POST", channel_path(channel) + "/messages");
    request.json(message);
    return send<protocol::Message>(std::move(request));
}

asio::awaitable<qz::Result<protocol::api::ClientConfig, ClientError>>
ApiClient::client_config() const {
    return send<protocol::api::ClientConfig>(req("GET", "/client-config"));
}

asio::awaitable<qz::Result<void, ClientError>>
ApiClient::withdraw_p2p_offer(const protocol::Uuid& offer) const {
    return delete_("/p2p-offers/" + protocol::to_string(offer));
}

asio::awaitable<qz::Result<protocol::Message, ClientError>>
ApiClient::cloud_p2p_offer(const protocol::Uuid& offer, const protocol::Uuid& attachment) const {
    // The body is a single field written by hand, {"attachment_id": "..."}; the offer itself is
    // named by the path.
    const json::Value body(json::Object{{"attachment_id", protocol::to_string(attachment)}});
    return send<protocol::Message>(
        json_request("POST", "/p2p-offers/" + protocol::to_string(offer) + "/cloud", std::nullopt, body));
}

asio::awaitable<qz::Result<void, ClientError>> ApiClient::logout() const {
    return send_empty(req("POST", "/auth/logout"));
}

asio::awaitable<qz::Result<std::vector<protocol::Message>, ClientError>>
ApiClient::list_messages_query(const protocol::Uuid& channel,
                               const protocol::api::ListMessagesQuery& query) const {
    auto request = req("GET", channel_path(channel) + "/messages");
    // The filters travel in the query string, as a GET request carries no body here.
    request.query(protocol::api::query_pairs(query));
    return send<std::vector<protocol::Message>>(std::move(request));
}

asio::awaitable<qz::Result<protocol::Message, ClientError>>
ApiClient::edit_message(const protocol::Uuid& channel, const protocol::Uuid& message,
                        const protocol::api::UpdateMessageRequest& edit) const {
    auto request = req("PATCH", message_path(channel, message));
    request.json(edit);
    return send<protocol::Message>(std::move(request));
}

asio::awaitable<qz::Result<void, ClientError>>
ApiClient::delete_message(const protocol::Uuid& channel, const protocol::Uuid& message) const {
    return delete_(message_path(channel, message));
}

asio::awaitable<qz::Result<protocol::Member, ClientError>>
ApiClient::set_user_roles(const protocol::Uuid& user,
                          const protocol::api::SetUserRolesRequest& roles) const {
    auto request = req("PUT", "/users/" + protocol::to_string(user) + "/roles");
    request.json(roles);
    return send<protocol::Member>(std::move(request));
}

asio::awaitable<qz::Result<protocol::Role, ClientError>>
ApiClient::update_role(const protocol::Uuid& role,
                       const protocol::api::UpdateRoleRequest& update) const {
    auto request = req("PATCH", "/roles/" + protocol::to_string(role));
    request.json(update);
    return send<protocol::Role>(std::move(request));
}

asio::awaitable<qz::Result<void, ClientError>>
ApiClient::set_overwrite(const protocol::Uuid& channel, protocol::OverwriteKind kind,
                         const protocol::Uuid& target,
                         const protocol::api::SetOverwriteRequest& sets) const {
    auto request = req("PUT", overwrite_path(channel, kind, target));
    request.json(sets);
    // Nothing of the answer is returned, so a caller that wants the resulting state has to fetch
    // it.
    return send_empty(std::move(request));
}

asio::awaitable<qz::Result<void, ClientError>>
ApiClient::delete_overwrite(const protocol::Uuid& channel, protocol::OverwriteKind kind,
                            const protocol::Uuid& target) const {
    return delete_(overwrite_path(channel, kind, target));
}

asio::awaitable<qz::Result<protocol::api::VoiceJoinResponse, ClientError>>
ApiClient::voice_join(const protocol::Uuid& channel) const {
    return send<protocol::api::VoiceJoinResponse>(req("POST", channel_path(channel) + "/voice/join"));
}

// ---- The unsealed road ----

namespace {

// The one place where unsealed requests are sent. Three kinds of failure come back the same way: a
// request that could not be built, a transport that failed, and a status that check refuses.
asio::awaitable<qz::Result<Response, ClientError>> send_checked(RequestBuilder builder) {
    // Fetched before take, which consumes the builder.
    auto client = builder.client();
    auto request = std::move(builder).take();
    if (!request)
        co_return qz::unexpected(std::move(request).error());
    auto answer = co_await client->send(std::move(*request));
    if (!answer)
        co_return qz::unexpected(std::move(answer).error());
    co_return ApiClient::check(std::move(*answer));
}

// For uploads, whose success answer is the stored attachment. A 2xx answer that cannot be read as
// that record becomes a Network error with the reader's text.
asio::awaitable<qz::Result<protocol::Attachment, ClientError>>
read_attachment(RequestBuilder builder) {
    auto answer = co_await send_checked(std::move(builder));
    if (!answer)
        co_return qz::unexpected(std::move(answer).error());
    auto record = json::from_bytes<protocol::Attachment>(as_text(answer->body));
    if (!record)
        co_return qz::unexpected(
            ClientError::Network{"error decoding response body: " + record.error().to_string()});
    co_return std::move(*record);
}

} // namespace

// Keeps only the body of a checked answer; the status and headers are dropped with the rest of the
// response.
asio::awaitable<qz::Result<Bytes, ClientError>>
ApiClient::body_of(asio::awaitable<qz::Result<Response, ClientError>> answer) {
    auto got = co_await std::move(answer);
    if (!got)
        co_return qz::unexpected(std::move(got).error());
    co_return std::move(got->body);
}

asio::awaitable<qz::Result<Response, ClientError>>
ApiClient::send_open(RequestBuilder request) const {
    return send_checked(std::move(request));
}

namespace {

RequestBuilder upload_request(const ApiClient& api, const protocol::Uuid& channel,
                              std::string filename, std::string content_type, BodySource contents) {
    // Built on the transfer client, because the total limit of the request client would cut off a
    // slow upload.
    auto request = api.req_with(api.transfer_client(), "POST",
                                "/channels/" + protocol::to_string(channel) + "/attachments");
    // The body is the raw contents and no multipart form, so the file name has to travel in the
    // query.
    request.query(protocol::api::query_pairs(protocol::api::UploadQuery{std::move(filename)}));
    // The engine sends the source's size as the content length.
    request.header("content-type", std::move(content_type));
    request.body(std::move(contents));
    return request;
}

} // namespace

asio::awaitable<qz::Result<protocol::Attachment, ClientError>>
ApiClient::upload(const protocol::Uuid& channel, std::string filename, std::string content_type,
                  std::uint64_t size, BodySource contents) const {
    // The size argument replaces whatever the source states and is what goes out as the content
    // length, so it must match the bytes the source delivers.
    contents.size = size;
    return read_attachment(upload_request(*this, channel, std::move(filename),
                                          std::move(content_type), std::move(contents)));
}

asio::awaitable<qz::Result<protocol::Attachment, ClientError>>
ApiClient::upload_file(const protocol::Uuid& channel, const std::filesystem::path& path,
                       std::string filename, std::string content_type,
                       std::function<void(std::uint64_t)> progress) const {
    // Runs during the call and not when the result is awaited, so the reference to the path is not
    // needed afterwards.
    auto file = file_body(path);
    if (!file) {
        // This function is no coroutine, so an error also has to be returned as an awaitable. It
        // is passed as a parameter because parameters are kept in the coroutine frame; a capture
        // would be gone with the temporary lambda before the first await.
        return [](ClientError e) -> asio::awaitable<qz::Result<protocol::Attachment, ClientError>> {
            co_return qz::unexpected(std::move(e));
        }(std::move(file).error());
    }
    // The engine reads the file in pieces of at most kUploadChunk and reports each one.
    auto request = upload_request(*this, channel, std::move(filename), std::move(content_type),
                                  std::move(*file));
    // An empty function is not registered, since calling it would throw.
    if (progress)
        request.on_upload(std::move(progress));
    return read_attachment(std::move(request));
}

asio::awaitable<qz::Result<Response, ClientError>>
ApiClient::download(const DownloadSource& source, BodySink sink,
                    std::function<void(std::uint64_t)> progress) const {
    // The path is read from the source at once, so the awaitable that is returned holds no
    // reference to the source.
    auto request = req_with(server_->transfer, "GET", source.path());
    // Without its own accept, the sink takes success bodies only, so check() can read the rest.
    request.sink(std::move(sink));
    if (progress)
        request.on_download(std::move(progress));
    return send_checked(std::move(request));
}

namespace {

// Visible ASCII and tabs only; anything else is no usable media type.
std::string media_type_of(const Response& answer) {
    static constexpr std::string_view kUnknown = "application/octet-stream";
    // A missing type and an unusable one end alike as "application/octet-stream", so callers
    // always get some type. A value with a line break or a byte above 0x7e counts as unusable.
    const auto type = answer.header("content-type");
    if (!type)
        return std::string(kUnknown);
    for (unsigned char c : *type)
        if (c != '\t' && (c < 0x20 || c > 0x7e))
            return std::string(kUnknown);
    return std::string(*type);
}

// Yields the first length that is a whole decimal number. "120" gives 120, while "120 bytes", "-1"
// and a number beyond 64 bits are skipped, so a bad header counts as no header.
std::optional<std::uint64_t> content_length(const std::vector<Header>& headers) {
    for (const auto& h : headers) {
        if (h.name != "content-length")
            continue;
        std::uint64_t n = 0;
        const auto* end = h.value.data() + h.value.size();
        auto [p, ec] = std::from_chars(h.value.data(), end, n);
        if (ec == std::errc() && p == end)
            return n;
    }
    return std::nullopt;
}

bool is_success(std::uint16_t status) {
    return status >= 200 && status <= 299;
}

} // namespace

asio::awaitable<qz::Result<ApiClient::HeldBody, ClientError>>
ApiClient::attachment_bytes(const DownloadSource& source, std::uint64_t limit) const {
    // Both functions of the sink and the waiting coroutine use this state; shared ownership keeps
    // it alive for whichever lets go last.
    struct Held {
        Bytes bytes;
        bool too_large = false;
    };
    auto held = std::make_shared<Held>();
    BodySink sink;
    sink.accept = [held, limit](std::uint16_t status, const std::vector<Header>& headers) {
        if (!is_success(status))
            return false;
        // Refused before a byte is kept: the first piece fails the transfer.
        if (auto declared = content_length(headers); declared && *declared > limit)
            held->too_large = true;
        // Says yes even when the declared length is over the limit, so the refusal comes from
        // write; a failure status is turned down above and leaves its body to check.
        return true;
    };
    sink.write = [held, limit](std::span<const std::uint8_t> piece) {
        // The declared length may be missing or too small, so the bytes are counted as well. With
        // a limit of 10 and 8 bytes held, a piece of 3 would make 11 and is refused whole, while a
        // piece of 2 still fits.
        if (held->too_large || held->bytes.size() + piece.size() > limit) {
            held->too_large = true;
            return std::make_error_code(std::errc::file_too_large);
        }
        held->bytes.insert(held->bytes.end(), piece.begin(), piece.end());
        return std::error_code();
    };
    // The source is a reference and the coroutine starts only when awaited, so the source must
    // live until then.
    auto answer = co_await download(source, std::move(sink));
    // Looked at before the answer, because refusing a piece also makes the download fail, and that
    // general error would hide the reason. It also covers a declared length over the limit when no
    // piece ever arrived.
    if (held->too_large)
        co_return qz::unexpected(ClientError(ClientError::Other{std::string(texts::kPreviewTooLarge)}));
    if (!answer)
        co_return qz::unexpected(std::move(answer).error());
    co_return HeldBody{std::move(held->bytes), media_type_of(*answer)};
}

namespace {

// The partial file of one download, written from the HTTP client's strand.
struct PartialFile {
    std::filesystem::path path;
    std::function<void(std::uint64_t)> progress;
    // Negative while no file is open. Every close resets it, so a descriptor is closed once and
    // never after the system has given its number to another file.
    int fd = -1;
    // The last failure to open or write. It outlives the HTTP client's own error, so the caller
    // can be told about the disk instead of the connection.
    std::error_code error;
    std::uint64_t count = 0;
    std::optional<std::uint64_t> declared;
    bool accepted = false;

    // Closes the descriptor only. The file stays on disk unless remove was called.
    ~PartialFile() {
        if (fd >= 0)
            ::close(fd);
    }
    // Creates the file or empties one left from an earlier attempt, so a download always starts at
    // byte 0. A failure is kept in error, where write and the end of the download find it.
    bool open() {
        // No-follow: a link planted under the partial file's name is never written through.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
            error = {errno, std::system_category()};
        return fd >= 0;
    }
    std::error_code write(std::span<const std::uint8_t> piece) {
        // Reports the failed open again, which makes the first piece end the transfer.
        if (fd < 0)
            return error;
        std::size_t done = 0;
        // A write may take less than it was given: of a piece of 10 bytes it may take 6, and the
        // next round offers the remaining 4. An interrupted call is repeated from the same place.
        while (done < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return error = {errno, std::system_category()};
            }
            done += static_cast<std::size_t>(n);
        }
        // Counted only once the whole piece is written, so progress reports the bytes handed to
        // the file so far, as a running total and not per piece.
        count += piece.size();
        if (progress)
            progress(count);
        return {};
    }
    // Flushes the data to the disk before the file gets its final name, so that name does not
    // stand for contents that were still only in memory. Needs an open file.
    std::error_code finish() {
        std::error_code ec;
        while (::fsync(fd) != 0) {
            if (errno != EINTR) {
                ec = {errno, std::system_category()};
                break;
            }
        }
        // Closes even after a failed flush, and the error of the flush is the one kept. The
        // descriptor is reset before the result is known, so a failed close is not tried again.
        if (::close(std::exchange(fd, -1)) != 0 && !ec)
            ec = {errno, std::system_category()};
        return ec;
    }
    // Ends the attempt and takes the file off the disk. The result of the unlink is ignored, since
    // the caller already has an error to report.
    void remove() {
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
        ::unlink(path.c_str());
    }
};

} // namespace

asio::awaitable<qz::Result<void, ClientError>>
ApiClient::download_attachment(const DownloadSource& source, std::filesystem::path destination,
                               std::function<void(std::uint64_t)> progress) const {
    // Held by this coroutine and by both functions of the sink, which is moved into the request;
    // the file is closed when the last of them goes.
    auto part = std::make_shared<PartialFile>();
    part->path = files::part_path(destination);
    part->progress = std::move(progress);
    BodySink sink;
    // An error answer is turned down before any file is opened, so it neither creates nor empties
    // a partial file.
    sink.accept = [part](std::uint16_t status, const std::vector<Header>& headers) {
        if (!is_success(status))
            return false;
        part->declared = content_length(headers);
        part->accepted = true;
        // The result is not looked at here: after a failure the first write returns the stored
        // error, and an answer without any bytes is caught by the check after the download.
        part->open();
        return true;
    };
    sink.write = [part](std::span<const std::uint8_t> piece) { return part->write(piece); };
    auto answer = co_await download(source, std::move(sink));
    // For failures after the partial file came into use: deletes it, then hands on the error.
    const auto fail = [&](ClientError e) -> qz::Result<void, ClientError> {
        part->remove();
        return qz::unexpected(std::move(e));
    };
    if (!answer) {
        // No success answer came, so this attempt opened no file and there is nothing to delete.
        if (!part->accepted)
            co_return qz::unexpected(std::move(answer).error());
        // A disk that is full ends the transfer through write, and the HTTP client then reports a
        // failure of its own; the stored error names the real cause.
        if (part->error)
            co_return fail(ClientError::Io{part->error});
        // A body that ended before its announced length is a cut download, not a transport
        // error, even though the HTTP client reports it as one.
        if (const auto* net = answer.error().as<ClientError::Network>(); net && net->ended_early)
            co_return fail(ClientError::Other{std::string(texts::kDownloadCut)});
        co_return fail(std::move(answer).error());
    }
    // Covers a success without any written piece: a failed open is reported, and if the file was
    // never opened it is created now, so an empty attachment still gives an empty file.
    if (part->fd < 0 && (part->error || !part->open()))
        co_return fail(ClientError::Io{part->error});
    if (auto synced = part->finish())
        co_return fail(ClientError::Io{synced});
    // Compares what was announced with what was written: 1000 declared and 990 counted is a cut
    // download. Without a usable length header there is nothing to compare and the end of the body
    // is taken as its end.
    if (part->declared && *part->declared != part->count)
        co_return fail(ClientError::Other{std::string(texts::kDownloadCut)});
    // Comes last, after the flush and the length check, so the destination name is not used for a
    // download that failed either of them.
    if (auto renamed = files::rename_no_replace(part->path, destination))
        co_return qz::unexpected(ClientError(ClientError::Io{renamed}));
    co_return qz::Result<void, ClientError>{};
}

} // namespace qz::client
