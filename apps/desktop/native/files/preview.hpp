#pragma once
// The "qzfile" scheme: pictures of attachments for the web view, from the preview cache or
// downloaded through the signed-in session. Failures are a bare status and an empty body.

#include "platform/scheme.hpp"
#include "qz/protocol/uuid.hpp"

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::files {

inline constexpr std::string_view kPreviewScheme = "qzfile";

// After any leading "/": a UUID hyphenated, in braces, behind "urn:uuid:", or as 32 hex
// digits, in either case. Anything more or less is nothing.
std::optional<protocol::Uuid> preview_id(std::string_view path);

// The lower-case type before any ";", trimmed, when it is one of the five picture types.
std::optional<std::string> picture_type(std::string_view media_type);

// The whole answer: 200 with Content-Type, Cache-Control and X-Content-Type-Options in that
// order; 400, 401, 404 or 415 without headers or body.
boost::asio::awaitable<platform::SchemeResponse> preview_response(AppHandle& app, std::string path);

// The scheme's handler: one task per request on the shared runtime.
platform::SchemeHandler preview_handler(AppHandle& app);

} // namespace qz::desktop::files
