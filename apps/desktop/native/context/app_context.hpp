#pragma once
// The application context: the fixed configuration the shell starts with. The program's
// definition (make_app_context) is generated at build time from the web build, together with
// the asset table; the door and the tests use make_door_context, written by hand.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qz::desktop::context {

struct WindowSettings {
    std::string_view label; // "main"
    std::string_view url;   // start page, relative to the app origin ("index.html")
    std::string_view title;
    double width = 0, height = 0;         // inner size, logical pixels
    double min_width = 0, min_height = 0; // no maximum
    bool decorations = false;
    bool transparent = true;
    bool shadow = true;
    bool resizable = true;
    bool drag_drop = true; // file drops reach the window-event handler
};

struct UpdaterSettings {
    std::string_view pubkey; // Base64 of a minisign public-key file; empty: no key
    bool require_signed_version = true;
    std::string_view windows_install_mode; // "passive"
};

// One embedded web asset, Brotli-compressed.
struct Asset {
    std::string_view path; // "/index.html"
    std::string_view mime; // by extension
    std::span<const std::uint8_t> compressed;
    std::size_t size = 0; // uncompressed
};

// The inline-script hashes of one HTML page.
struct PageHashes {
    std::string_view path;
    std::span<const std::string_view> hashes;
};

struct AssetTable {
    std::span<const Asset> assets;                   // sorted by path
    std::span<const std::string_view> script_hashes; // "'sha256-…'", sorted
    std::span<const PageHashes> html_hashes;

    // Exact-path lookup; nullptr when absent.
    const Asset* find(std::string_view path) const;
};

struct Icon {
    std::uint32_t width = 0, height = 0;
    std::span<const std::uint8_t> rgba; // width * height * 4; empty: no icon
};

struct AppContext {
    std::string_view product_name; // also the window title and the package name
    std::string_view version;
    std::string_view identifier; // "net.tamsel.kelvo"
    std::string_view description;
    std::string_view code_name; // "qz-desktop"
    std::string_view origin;    // the page's origin, "qzapp://localhost"
    std::string_view dev_url;   // development builds only
    bool dev_build = false;     // the page may come from dev_url
    WindowSettings main_window;
    std::string_view csp;                           // the eight directives, without script hashes
    std::span<const std::string_view> grants;       // "plugin:module|command", sorted
    std::span<const std::string_view> opener_scope; // glob patterns of open_url
    UpdaterSettings updater;
    Icon icon;
    AssetTable assets;
};

// The program's context (generated; linked into norvale-kelvo only). May throw on a fault of
// the build; the start-up then ends with status 101.
AppContext make_app_context();

// The context of the headless door and the tests: the same identity, window, policy and
// grants, a small icon and no assets.
AppContext make_door_context();

} // namespace qz::desktop::context
