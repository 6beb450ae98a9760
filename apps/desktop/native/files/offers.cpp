#include "files/offers.hpp"

#include "app/handle.hpp"
#include "app/logging.hpp"
#include "qz/client/p2p/p2p_offers.hpp"
#include "qz/protocol/json/record.hpp"
#include "session/stored_login.hpp"

#include <chrono>
#include <mutex>
#include <sys/stat.h>

namespace qz::desktop::files {

std::optional<std::filesystem::path> offers_file(const AppHandle& app, const protocol::Uuid& user) {
    if (app.settings.config_dir.empty())
        return std::nullopt;
    std::string hex = protocol::to_string(user);
    std::erase(hex, '-');
    return app.settings.config_dir / ("p2p_offers_" + hex + ".json");
}

void persist_offers(const AppHandle& app, const protocol::Uuid& user,
                    const client::p2p::P2pEngine& engine) {
    const auto path = offers_file(app, user);
    if (!path)
        return;
    // One writer at a time, snapshot and write together, so that the newest snapshot stays.
    static std::mutex writing;
    std::lock_guard lock(writing);
    // An entry with no JSON form (a path that is not UTF-8, a time before 1970) is left out on
    // its own: dropping the whole write would lose every later withdrawal. Its path is never
    // logged next to its offer id.
    client::p2p::OfferList offers;
    for (auto& [id, file] : engine.shared()) {
        if (auto writable = protocol::json::check_writable(file); !writable) {
            logger("qz_desktop_lib::files")
                ->warn("could not serialize P2P offers offer_id={} error=\"{}\"",
                       protocol::to_string(id), writable.error().to_string());
            continue;
        }
        offers.emplace_back(id, std::move(file));
    }
    auto text = client::p2p::write_offers(offers);
    if (!text) {
        logger("qz_desktop_lib::files")
            ->warn("could not serialize P2P offers error=\"{}\"", text.error().to_string());
        return;
    }
    if (auto written = session::write_private(*path, *text); !written)
        logger("qz_desktop_lib::files")
            ->warn("could not persist P2P offers error=\"{}\"", written.error().message);
}

std::optional<SourceStat> stat_source(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    const auto since =
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return SourceStat{S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                      client::p2p::SystemTime(
                          std::chrono::duration_cast<client::p2p::SystemTime::duration>(since))};
}

bool source_unchanged(const client::p2p::SharedFile& file) {
    if (!file.upload)
        return false;
    const auto st = stat_source(file.path);
    return st && st->regular && st->size == file.size && st->modified == file.upload->modified;
}

} // namespace qz::desktop::files
