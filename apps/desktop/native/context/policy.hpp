#pragma once
// The page's security policy and the shell commands it may call; shared by every context.

#include <span>
#include <string>
#include <string_view>

namespace qz::desktop::context {

inline constexpr std::string_view kProductName = "Norvale Kelvo";
inline constexpr std::string_view kIdentifier = "net.tamsel.kelvo";
inline constexpr std::string_view kAppOrigin = "qzapp://localhost";
inline constexpr std::string_view kAppScheme = "qzapp";
inline constexpr std::string_view kDevUrl = "http://localhost:1420/";

// The content security policy's eight directives, without the script hashes.
extern const std::string_view kContentSecurityPolicy;

// The granted shell commands, "plugin:<module>|<command>", sorted.
std::span<const std::string_view> granted_commands();
// The addresses the opener may open (glob patterns).
std::span<const std::string_view> opener_scope();

// The policy with `hashes` appended to "script-src".
std::string policy_with_hashes(std::string_view csp, std::span<const std::string_view> hashes);

} // namespace qz::desktop::context
