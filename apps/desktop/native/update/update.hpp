#pragma once
// The build's identity as the page sees it, and the slot of a found update.

#include "app/async_mutex.hpp"
#include "update/updater.hpp"
#include "qz/protocol/json/record.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::update {

// A configured address, trimmed of blanks and of every trailing "/"; empty → none.
std::optional<std::string> baked(std::optional<std::string_view> address);

struct BuildInfo {
    std::string version;
    std::optional<std::string> default_server;
    std::optional<std::string> update_server;
    bool operator==(const BuildInfo&) const = default;
};
QZ_JSON_RECORD(BuildInfo, "BuildInfo",
               QZ_FIELD(version, "version", required),
               QZ_FIELD(default_server, "default_server", optional),
               QZ_FIELD(update_server, "update_server", optional));

BuildInfo build_info(const AppHandle& app);

// The pending-update slot: an asynchronous lock over the optional found update. Held only to
// read or replace it, never across a check or a download.
using Pending = AsyncLocked<std::optional<FoundUpdate>>;

} // namespace qz::desktop::update
