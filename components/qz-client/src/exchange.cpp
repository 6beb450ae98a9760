/*
 * Sends one request with its body sealed under a shared secret and opens the sealed answer.
 * Method, target and a fresh nonce form the context that ties the two together. The builder is
 * used up first, then the headers are cleaned, the body sealed, the request sent and the answer
 * opened. A success status gives the plaintext, any other status an error read from that
 * plaintext.
 */
#include "qz/client/exchange.hpp"

#include "detail/ascii.hpp"
#include "qz/client/transport.hpp"
#include "qz/protocol/api.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstring>

namespace qz::client::transport {

namespace seal = qz::protocol::transport;
using Bytes = std::vector<std::uint8_t>;
using Outcome = qz::Result<Bytes, ClientError>;

namespace {

std::string lower_hex(const Bytes& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return out;
}

bool success(std::uint16_t status) {
    return status >= 200 && status <= 299;
}

} // namespace

boost::asio::awaitable<Outcome> exchange(RequestBuilder builder, seal::SecretBytes secret) {
    auto client = builder.client();
    // Copied, since the builder is moved from just below while the target is still needed for the
    // context.
    const std::string target(builder.target());
    auto taken = std::move(builder).take();
    if (!taken)
        co_return qz::unexpected(std::move(taken).error());
    Request request = std::move(*taken);

    const std::string nonce = protocol::to_string(protocol::uuid_v7());
    const std::string context = seal::http_context(request.method, target, nonce);
    // Headers this function sets itself must not appear twice, and a content-length given for the
    // plain body would not match the sealed one.
    std::erase_if(request.headers, [](const Header& h) {
        return detail::iequals(h.name, kSealHeader) || detail::iequals(h.name, "content-length") ||
               detail::iequals(h.name, kEmptyHeader);
    });
    request.headers.push_back({std::string(kSealHeader), nonce});

    // The whole body is sealed at once, so a streamed one cannot travel this road.
    if (std::holds_alternative<BodySource>(request.body))
        co_return qz::unexpected(bad());
    // Without a body an empty plaintext is sealed all the same, and the result travels as hex in a
    // header: bytes 0x0A 0xF3 become "0af3".
    const bool has_body = std::holds_alternative<Bytes>(request.body);
    const seal::ByteView plain =
        has_body ? seal::ByteView(std::get<Bytes>(request.body)) : seal::ByteView();
    auto sealed = seal::seal(secret.view(), context, plain);
    // An empty token fails here, before any connection is made.
    if (!sealed)
        co_return qz::unexpected(bad());
    if (has_body) {
        request.body = std::move(*sealed);
        // The caller's content type described the plaintext; what goes out now is the sealed type.
        std::erase_if(request.headers,
                      [](const Header& h) { return detail::iequals(h.name, "content-type"); });
        request.headers.push_back({"content-type", std::string(kSealedType)});
    } else {
        request.headers.push_back({std::string(kEmptyHeader), lower_hex(*sealed)});
    }

    auto answer = co_await client->send(std::move(request));
    if (!answer)
        co_return qz::unexpected(std::move(answer).error());
    Response& response = *answer;
    if (response.status == 204)
        co_return Bytes{};
    const auto type = response.header("content-type");
    if (!type || *type != kSealedType)
        co_return qz::unexpected(bad());

    Bytes body = std::move(response.body);
    // The context for the answer is built from its status and the request's context, so the
    // request's context must stay unchanged until here.
    auto opened = seal::open(secret.view(), seal::answer_context(response.status, context), body);
    if (!opened)
        co_return qz::unexpected(bad());
    // The plaintext sits inside the sealed body; move it to the front instead of copying out.
    const std::size_t size = opened->size();
    // Source and target overlap within one buffer, which memcpy does not allow. The size is taken
    // beforehand, and the shrinking comes after the move.
    if (size != 0)
        std::memmove(body.data(), opened->data(), size);
    body.resize(size);
    if (success(response.status))
        co_return body;

    auto error = protocol::json::from_bytes<protocol::api::ErrorBody>(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!error)
        co_return qz::unexpected(bad());
    co_return qz::unexpected(
        ClientError::Api{response.status, std::move(error->code), std::move(error->message)});
}

} // namespace qz::client::transport
