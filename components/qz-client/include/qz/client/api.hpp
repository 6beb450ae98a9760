#pragma once
// ApiClient: the client's one road to the messenger server's REST interface. It holds the
// server's base address, the access token and the two HTTP clients of that server (the request
// client, 30 s per request, for sealed calls and sign-in; the transfer client, 60 s without
// data, for moving file contents), builds authorised requests under "/api/v1", derives the
// gateway and relay WebSocket addresses, and runs the REST operations.
//
// An ApiClient never changes after creation; copies share the two HTTP clients, and so does a
// client made for a new token (with_token). Any number of tasks may use it at once. Operations
// copy what they need, so the client need not outlive the tasks that use it. The token is a
// secret: no error text or log line carries it or the authorisation value.

#include "qz/client/api_request.hpp"
#include "qz/client/error.hpp"
#include "qz/client/exchange.hpp"
#include "qz/client/http.hpp"
#include "qz/client/texts.hpp"
#include "qz/protocol/api.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/json/value.hpp"
#include "qz/protocol/models.hpp"
#include "qz/protocol/permissions.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/url.hpp"
#include "qz/protocol/uuid.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qz::client {

using Bytes = std::vector<std::uint8_t>;

namespace api {
// The typed server address checked and normalised: always https with a host and no
// credentials, query or fragment; a loopback http address becomes https. InvalidUrl otherwise.
qz::Result<protocol::Url, ClientError> parse_base(std::string_view typed);
} // namespace api

// The answer of the generic call read from its plaintext: null when empty, else any JSON value
// in document form (every object sorted by key, the last of a repeated key winning).
// ClientError::Other "잘못된 응답: <reader's text>" when it is not JSON.
qz::Result<protocol::json::Value, ClientError> json_answer(std::string_view plaintext);

// What a download reads; path() is its place under "/api/v1".
struct DownloadSource {
    struct Attachment {
        protocol::Uuid id;
    };
    // A document of the AI knowledge library, as uploaded.
    struct Knowledge {
        protocol::Uuid id;
    };
    struct NoticeFile {
        protocol::Uuid notice;
        protocol::Uuid file;
    };
    std::variant<Attachment, Knowledge, NoticeFile> source;

    std::string path() const;
};

// The transfer relay's WebSocket address and the Authorization value it wants (a secret).
struct RelayEndpoint {
    std::string url;
    std::string authorization;
};

class ApiClient {
public:
    // Checks the typed address and builds the server's two HTTP clients on the executor.
    // InvalidUrl for a refused address, the errors of the TLS set-up (Io, the transport
    // error), Network when an HTTP client cannot be built.
    static qz::Result<ApiClient, ClientError> create(boost::asio::any_io_executor executor,
                                                     std::string_view address, std::string token);
    // A client of the same server for another token (sign-in), sharing the HTTP clients.
    ApiClient with_token(std::string token) const;

    // The base address without trailing "/", for display and for storing the last server.
    std::string server_url() const;
    // The access token, the sealing secret of REST calls and gateway frames; never logged or shown.
    const std::string& token() const { return token_; }
    // "Bearer <token>".
    std::string auth_header() const;
    std::string gateway_url() const;
    // Present for every base this client accepts (all are https).
    std::optional<RelayEndpoint> relay_endpoint() const;
    // The executor the client was created on; tasks of the same session (the gateway) run there.
    const boost::asio::any_io_executor& executor() const;

    const std::shared_ptr<HttpClient>& request_client() const;
    const std::shared_ptr<HttpClient>& transfer_client() const;

    // A request for `path` (starting with "/", possibly with a query) under "/api/v1", with the
    // token as bearer authorisation unless the token is empty; on the request client. Bytes of
    // the path at or above 0x80 go out percent-encoded, never raw.
    RequestBuilder req(std::string_view method, std::string_view path) const;
    RequestBuilder req_with(const std::shared_ptr<HttpClient>& client, std::string_view method,
                            std::string_view path) const;

    // A request with an optional query (a JSON object's members as pairs) and an optional JSON
    // body, as the generic call builds it.
    RequestBuilder json_request(std::string_view method, std::string_view path,
                                const std::optional<protocol::json::Value>& query,
                                const std::optional<protocol::json::Value>& body) const;

    // An answer of the unsealed road: itself on a success status, else ClientError::Api from its
    // error body, or with code "http" and the body text (or the status's reason phrase).
    static qz::Result<Response, ClientError> check(Response answer);

    // ---- The sealed road ----

    // The request sealed with this client's token; the answer's plaintext.
    boost::asio::awaitable<qz::Result<Bytes, ClientError>> exchange(RequestBuilder request) const;
    // The answer read as T (any record: Role, Member, Channel, Message, Me, ...); an answer
    // that does not read is ClientError::Other "잘못된 응답: <reader's text>".
    template <class T>
    boost::asio::awaitable<qz::Result<T, ClientError>> send(RequestBuilder request) const {
        return read_answer<T>(exchange(std::move(request)));
    }
    // The answer's plaintext is dropped, whatever it holds.
    boost::asio::awaitable<qz::Result<void, ClientError>> send_empty(RequestBuilder request) const;
    // The generic call: optional query (a JSON object), optional JSON body; the answer as JSON,
    // null for an empty one, in document form (every object sorted by key, the last of a
    // repeated key winning).
    boost::asio::awaitable<qz::Result<protocol::json::Value, ClientError>>
    request_json(std::string_view method, std::string_view path,
                 std::optional<protocol::json::Value> query,
                 std::optional<protocol::json::Value> body) const;
    boost::asio::awaitable<qz::Result<void, ClientError>> delete_(std::string_view path) const;
    boost::asio::awaitable<qz::Result<protocol::Message, ClientError>>
    send_message(const protocol::Uuid& channel,
                 const protocol::api::CreateMessageRequest& message) const;
    boost::asio::awaitable<qz::Result<protocol::api::ClientConfig, ClientError>>
    client_config() const;
    boost::asio::awaitable<qz::Result<void, ClientError>>
    withdraw_p2p_offer(const protocol::Uuid& offer) const;
    // Links an uploaded attachment to the offer as its server copy; the offer's message.
    boost::asio::awaitable<qz::Result<protocol::Message, ClientError>>
    cloud_p2p_offer(const protocol::Uuid& offer, const protocol::Uuid& attachment) const;
    boost::asio::awaitable<qz::Result<void, ClientError>> logout() const;

    // One page of a channel's messages, in the server's order.
    boost::asio::awaitable<qz::Result<std::vector<protocol::Message>, ClientError>>
    list_messages_query(const protocol::Uuid& channel,
                        const protocol::api::ListMessagesQuery& query) const;
    boost::asio::awaitable<qz::Result<protocol::Message, ClientError>>
    edit_message(const protocol::Uuid& channel, const protocol::Uuid& message,
                 const protocol::api::UpdateMessageRequest& edit) const;
    boost::asio::awaitable<qz::Result<void, ClientError>>
    delete_message(const protocol::Uuid& channel, const protocol::Uuid& message) const;
    // Replaces the user's roles with the given set.
    boost::asio::awaitable<qz::Result<protocol::Member, ClientError>>
    set_user_roles(const protocol::Uuid& user, const protocol::api::SetUserRolesRequest& roles) const;
    boost::asio::awaitable<qz::Result<protocol::Role, ClientError>>
    update_role(const protocol::Uuid& role, const protocol::api::UpdateRoleRequest& update) const;
    // Creates or replaces the overwrite of one role or user in a channel.
    boost::asio::awaitable<qz::Result<void, ClientError>>
    set_overwrite(const protocol::Uuid& channel, protocol::OverwriteKind kind,
                  const protocol::Uuid& target, const protocol::api::SetOverwriteRequest& sets) const;
    boost::asio::awaitable<qz::Result<void, ClientError>>
    delete_overwrite(const protocol::Uuid& channel, protocol::OverwriteKind kind,
                     const protocol::Uuid& target) const;
    // The channel's voice room address and joining token (a secret: never logged).
    boost::asio::awaitable<qz::Result<protocol::api::VoiceJoinResponse, ClientError>>
    voice_join(const protocol::Uuid& channel) const;

    // ---- The unsealed road ----

    // Sends the request as it is and checks the answer (sign-in, QR sign-in).
    boost::asio::awaitable<qz::Result<Response, ClientError>>
    send_open(RequestBuilder request) const;
    // The same, with the answer's body read as T; one that does not read is
    // ClientError::Other "잘못된 응답: <reader's text>".
    template <class T>
    boost::asio::awaitable<qz::Result<T, ClientError>> send_open_as(RequestBuilder request) const {
        return read_answer<T>(body_of(send_open(std::move(request))));
    }
    // Streams `contents` (its size is the content length) as a new attachment of the channel.
    // Network when sending fails or the answer is no Attachment; Api when the server refuses.
    boost::asio::awaitable<qz::Result<protocol::Attachment, ClientError>>
    upload(const protocol::Uuid& channel, std::string filename, std::string content_type,
           std::uint64_t size, BodySource contents) const;
    // The file at `path`, read in pieces of at most kUploadChunk bytes as they are sent;
    // `progress` gets the running total after each piece, on the task driving the upload. Io
    // when the file cannot be opened or measured.
    boost::asio::awaitable<qz::Result<protocol::Attachment, ClientError>>
    upload_file(const protocol::Uuid& channel, const std::filesystem::path& path,
                std::string filename, std::string content_type,
                std::function<void(std::uint64_t)> progress) const;
    // A download on the transfer client into `sink` (a success body only), with the running
    // total after each piece; the checked answer (its body empty when it went to the sink).
    boost::asio::awaitable<qz::Result<Response, ClientError>>
    download(const DownloadSource& source, BodySink sink,
             std::function<void(std::uint64_t)> progress = {}) const;
    // A download held in memory whole (previews, documents): the body and its media type (the
    // Content-Type when it is visible ASCII and tabs only, else "application/octet-stream").
    // A declared length above `limit`, or a body that would grow above it, is Other
    // kPreviewTooLarge; nothing beyond the limit is ever held.
    struct HeldBody {
        Bytes bytes;
        std::string content_type;
    };
    boost::asio::awaitable<qz::Result<HeldBody, ClientError>>
    attachment_bytes(const DownloadSource& source, std::uint64_t limit) const;
    // A download into `destination`: the body goes to its partial file (files::part_path,
    // opened no-follow, never executable), is forced to disk, checked against the announced
    // length (Other kDownloadCut) and renamed to the destination without replacing anything.
    // `progress` gets the running total after each piece is written. A failure after the
    // partial file was opened removes it; a refused status or rename leaves it to the caller.
    boost::asio::awaitable<qz::Result<void, ClientError>>
    download_attachment(const DownloadSource& source, std::filesystem::path destination,
                        std::function<void(std::uint64_t)> progress) const;

private:
    struct Server; // base address and the two HTTP clients, shared by every client of a server

    ApiClient(std::shared_ptr<const Server> server, std::string token)
        : server_(std::move(server)), token_(std::move(token)) {}

    static ClientError bad_answer(const protocol::json::Error& e);

    template <class T>
    static boost::asio::awaitable<qz::Result<T, ClientError>>
    read_answer(boost::asio::awaitable<qz::Result<Bytes, ClientError>> answer) {
        auto plain = co_await std::move(answer);
        if (!plain)
            co_return qz::unexpected(std::move(plain).error());
        auto record = protocol::json::from_bytes<T>(
            std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
        if (!record)
            co_return qz::unexpected(bad_answer(record.error()));
        co_return std::move(*record);
    }
    static boost::asio::awaitable<qz::Result<Bytes, ClientError>>
    body_of(boost::asio::awaitable<qz::Result<Response, ClientError>> answer);

    std::shared_ptr<const Server> server_;
    std::string token_;
};

} // namespace qz::client
