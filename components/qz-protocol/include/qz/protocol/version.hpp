#pragma once
// Product version, shared by the user agent, the probe tool and the update check.

#include <string_view>

namespace qz::protocol {

inline constexpr std::string_view kVersion = "1.7.0";

} // namespace qz::protocol
