#pragma once
// Paste staging. The paste issue builds the staging folder; until then a user has none.

#include "qz/protocol/uuid.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace qz::desktop {
struct AppHandle;
}

namespace qz::desktop::paste {

// The user's staging folder, when the platform names one.
std::optional<std::filesystem::path> directory(const AppHandle& app, const protocol::Uuid& user);
// Removes staged files of `folder` that none of `keep` names.
void prune(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& keep);

} // namespace qz::desktop::paste
