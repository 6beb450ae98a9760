#include "files/files.hpp"

#include <system_error>

namespace qz::desktop {

std::vector<PickedFile> Files::register_files(const std::vector<std::filesystem::path>& paths) {
    std::vector<PickedFile> out;
    std::lock_guard g(mutex_);
    for (const auto& p : paths) {
        std::error_code ec;
        const auto st = std::filesystem::status(p, ec);
        if (ec || !std::filesystem::is_regular_file(st))
            continue;
        const auto size = std::filesystem::file_size(p, ec);
        if (ec)
            continue;
        PickedFile f{protocol::uuid_v4(), p.filename().string(), size, "application/octet-stream"};
        picked_.emplace(f.token, Entry{p, f});
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<std::filesystem::path> Files::downloaded_path(const protocol::Uuid&) const {
    return std::nullopt;
}

void Files::clear() {
    std::lock_guard g(mutex_);
    picked_.clear();
}

} // namespace qz::desktop
