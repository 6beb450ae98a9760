#pragma once
// The shell's own commands that the page is granted and this program serves: the window
// actions of the page's title bar, a few read-only queries, and the opener.

#include "commands/frame.hpp"
#include "platform/bridge.hpp"

#include <optional>
#include <string_view>

namespace qz::desktop {

struct AppHandle;

// Runs a granted "plugin:…" command on the main thread. Empty: not served here (answered as
// an unknown command).
std::optional<commands::Answer> run_shell_command(AppHandle& app, std::string_view key,
                                                  const commands::Call& call,
                                                  const platform::Caller& caller);

} // namespace qz::desktop
