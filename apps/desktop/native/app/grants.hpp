#pragma once
// Who may call what: the bridge's caller check and the grant check of the shell's own
// ("plugin:") commands.

#include "context/app_context.hpp"
#include "platform/bridge.hpp"

#include <string>
#include <string_view>

namespace qz::desktop {

// Calls are taken only from the top-level document of window "main" at the app's own origin
// (the development origin in development builds) that carries the launch token.
bool caller_allowed(const context::AppContext& context, const platform::Caller& caller);

// A "plugin:<module>|<command>" call: granted to window "main" at the app's own origin.
bool granted(const context::AppContext& context, std::string_view key,
             const platform::Caller& caller);

// Whether the opener may open `url` (the scope's glob patterns).
bool in_opener_scope(const context::AppContext& context, std::string_view url);

// A mailto address rebuilt from its address and its subject, body, cc and bcc fields only.
std::string rebuild_mailto(std::string_view url);

// "*" matches any run of bytes, everything else itself.
bool glob_match(std::string_view pattern, std::string_view text);

} // namespace qz::desktop
