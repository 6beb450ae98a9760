#include "files/offers.hpp"

#include "app/handle.hpp"
#include "app/logging.hpp"
#include "session/stored_login.hpp"

#include "qz/client/p2p/p2p_offers.hpp"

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
    auto text = client::p2p::write_offers(engine.shared());
    if (!text) {
        logger("qz_desktop_lib::files")
            ->warn("could not serialize P2P offers error=\"{}\"", text.error().to_string());
        return;
    }
    if (auto written = session::write_private(*path, *text); !written)
        logger("qz_desktop_lib::files")
            ->warn("could not persist P2P offers error=\"{}\"", written.error().message);
}

} // namespace qz::desktop::files
