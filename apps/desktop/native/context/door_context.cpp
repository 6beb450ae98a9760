/*
 * Finds embedded assets by path and builds the door's context. The builder copies in the constants
 * and spans that policy.hpp offers plus the protocol version, and leaves the asset table empty, so
 * on its result every asset lookup gives nullptr.
 */
#include "context/app_context.hpp"
#include "context/policy.hpp"
#include "qz/protocol/version.hpp"

#include <algorithm>
#include <array>

namespace qz::desktop::context {

const Asset* AssetTable::find(std::string_view path) const {
    // lower_bound gives the first path not less than the wanted one, which may be a different path
    // or the end, so both are checked. It relies on the table being sorted.
    const auto it = std::lower_bound(assets.begin(), assets.end(), path,
                                     [](const Asset& a, std::string_view p) { return a.path < p; });
    return it != assets.end() && it->path == path ? &*it : nullptr;
}

namespace {

// A 2×2 icon: enough for the tray code to have something to draw.
constexpr std::array<std::uint8_t, 16> kDoorIcon = {
    0xd0, 0x30, 0x30, 0xff, 0xd0, 0x30, 0x30, 0xff, 0xd0, 0x30, 0x30, 0xff, 0x20, 0x20, 0x20, 0x00,
};

} // namespace

AppContext make_door_context() {
    AppContext c;
    c.product_name = kProductName;
    c.version = qz::protocol::kVersion;
    c.identifier = kIdentifier;
    c.description = "Norvale Kelvo desktop: web-view shell and client core";
    c.code_name = "qz-desktop";
    c.origin = kAppOrigin;
    c.dev_url = kDevUrl;
    c.main_window = WindowSettings{.label = "main",
                                   .url = "index.html",
                                   .title = kProductName,
                                   .width = 1280,
                                   .height = 820,
                                   .min_width = 940,
                                   .min_height = 600};
    c.csp = kContentSecurityPolicy;
    c.grants = granted_commands();
    c.opener_scope = opener_scope();
    c.updater = UpdaterSettings{
        .pubkey = {}, .require_signed_version = true, .windows_install_mode = "passive"};
    // The pixel span views a static array, so it stays valid after the return; 2 * 2 * 4 gives its
    // 16 bytes.
    c.icon = Icon{.width = 2, .height = 2, .rgba = kDoorIcon};
    return c;
}

} // namespace qz::desktop::context
