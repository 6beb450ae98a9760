#pragma once
// Where the program keeps its files and which server it knows when nobody is signed in; read
// once at start-up from the environment and the build.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qz::desktop {

struct Settings {
    // The built-in server (update::baked of the build's address, or --default-server).
    std::optional<std::string> default_server;
    // In place of the context's update key (the door's --update-pubkey); none: the context's.
    std::optional<std::string> update_pubkey;
    // Where the transfers' WebRTC stack binds its UDP sockets and TCP listeners; the door's
    // --p2p-bind keeps tests on loopback.
    std::string p2p_bind = "0.0.0.0:0";
    std::filesystem::path config_dir;    // $XDG_CONFIG_HOME/<identifier>
    std::filesystem::path cache_dir;     // $XDG_CACHE_HOME/<identifier>
    std::filesystem::path data_dir;      // $XDG_DATA_HOME/<identifier>
    std::filesystem::path downloads_dir; // $XDG_DOWNLOAD_DIR, else ~/Downloads

    // From HOME and the XDG variables (their standard fallbacks when unset or relative).
    static Settings from_environment(std::string_view identifier);
};

// The build's default server address (QZ_DEFAULT_SERVER), raw.
std::string_view built_in_server();

} // namespace qz::desktop
