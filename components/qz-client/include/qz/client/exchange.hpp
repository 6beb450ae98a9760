#pragma once
// The sealed REST exchange: one prepared request goes out with its body (or its empty body)
// sealed for the request, and the answer comes back opened under the context of that request
// and its status. The secret is the signed-in user's access token.

#include "qz/client/api_request.hpp"
#include "qz/client/error.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/transport.hpp"

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qz::client::transport {

// The sealed media type of request and answer bodies.
inline constexpr std::string_view kSealedType = "application/vnd.norvale.sealed-v1";
inline constexpr std::string_view kSealHeader = "x-norvale-seal";
inline constexpr std::string_view kEmptyHeader = "x-norvale-empty";

// Sends the request sealed and returns the answer's plaintext (empty for 204). Errors: a request
// that could not be prepared, or that failed on the way, is ClientError::Network; a streamed
// body, a failed seal (an empty secret: nothing is sent), an answer without the exact sealed
// type, one that does not open, or an error answer that is no error body all give bad(); an
// error body gives ClientError::Api. Each call is independent; calls may run concurrently.
boost::asio::awaitable<qz::Result<std::vector<std::uint8_t>, ClientError>>
exchange(RequestBuilder request, qz::protocol::transport::SecretBytes secret);

} // namespace qz::client::transport
