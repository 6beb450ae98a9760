/*
 * Builds the start-up settings from HOME, four XDG variables and the server address compiled into
 * the build.
 */
#include "app/settings.hpp"

#include "update/update.hpp"

#include <cstdlib>

namespace qz::desktop {

namespace {

// An empty HOME counts as unset; the temporary folder then stands in, so the paths built on it
// still have a base.
std::filesystem::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? std::filesystem::path(h) : std::filesystem::temp_directory_path();
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback.
std::filesystem::path xdg(const char* var, const std::filesystem::path& fallback) {
    const char* v = std::getenv(var);
    if (v && *v) {
        std::filesystem::path p(v);
        if (p.is_absolute())
            return p;
    }
    return fallback;
}

} // namespace

std::string_view built_in_server() {
    return QZ_DEFAULT_SERVER;
}

// The identifier names a subfolder of the config, cache and data bases, but the downloads folder
// is shared and gets none.
Settings Settings::from_environment(std::string_view identifier) {
    const auto h = home();
    const std::string id(identifier);
    Settings s;
    s.default_server = update::baked(std::string(built_in_server()));
    s.config_dir = xdg("XDG_CONFIG_HOME", h / ".config") / id;
    s.cache_dir = xdg("XDG_CACHE_HOME", h / ".cache") / id;
    s.data_dir = xdg("XDG_DATA_HOME", h / ".local" / "share") / id;
    s.downloads_dir = xdg("XDG_DOWNLOAD_DIR", h / "Downloads");
    return s;
}

} // namespace qz::desktop
