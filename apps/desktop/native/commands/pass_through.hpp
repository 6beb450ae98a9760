#pragma once
// What "api_call" refuses before anything is sent: methods other than the five, paths that
// could leave the REST root or change what the server reads (dot segments, doubled or
// escaped slashes, fragments, queries, control bytes, the gateway endpoint), and a query
// that is not an object. Every check runs on the text exactly as the page gave it.

#include "commands/frame.hpp"
#include "qz/protocol/json/value.hpp"

#include <optional>
#include <string_view>

namespace qz::desktop::commands::pass_through {

// The refusal of the call, or none when it may go out.
std::optional<CmdError> refusal(std::string_view method, std::string_view path,
                                const std::optional<protocol::json::Value>& query);

// The refusal of a path, with the path as given.
CmdError invalid_path(std::string_view path);

// Whether the request address that was built stays under the server's REST root.
bool under_root(std::string_view url, std::string_view server_url);

} // namespace qz::desktop::commands::pass_through
