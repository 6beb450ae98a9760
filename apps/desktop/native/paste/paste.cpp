#include "paste/paste.hpp"

namespace qz::desktop::paste {

std::optional<std::filesystem::path> directory(const AppHandle&, const protocol::Uuid&) {
    return std::nullopt;
}

void prune(const std::filesystem::path&, const std::vector<std::filesystem::path>&) {}

} // namespace qz::desktop::paste
