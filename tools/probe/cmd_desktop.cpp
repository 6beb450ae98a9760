// desktop: the headless door into the desktop core (its wire on stdin and stdout).
#include "door/door.hpp"
#include "linux/secret/credential_store_secret.hpp"
#include "probe.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace qz::probe {
namespace {

// HOME and the XDG folders below `dir`, so the door never touches the real home.
void point_home_at(const std::filesystem::path& dir) {
    // The 1 overwrites a value already set. setenv copies the text, so the temporary paths passed
    // below may go away afterwards.
    const auto set = [](const char* var, const std::filesystem::path& p) {
        ::setenv(var, p.c_str(), 1);
    };
    set("HOME", dir);
    set("XDG_CONFIG_HOME", dir / ".config");
    set("XDG_CACHE_HOME", dir / ".cache");
    set("XDG_DATA_HOME", dir / ".local" / "share");
    set("XDG_DOWNLOAD_DIR", dir / "Downloads");
}

// Reads the options, settles on a home folder, points the environment at it and only then runs the
// door, whose status becomes the exit status.
int desktop(Args args) {
    qz::desktop::door::DoorOptions options;
    std::optional<std::filesystem::path> home;
    // Owns the store, while options holds only a raw pointer to it. It is declared outside the
    // loop so that it lives until run_door has returned.
    std::unique_ptr<qz::desktop::platform::CredentialStore> keyring;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto a = args[i];
        // Each option takes a value, so a name without one is a usage error, and the loop can
        // consume arguments in pairs.
        if (i + 1 >= args.size())
            return usage("desktop");
        const auto v = args[++i];
        if (a == "--home") {
            home = std::filesystem::path(v);
        } else if (a == "--default-server") {
            options.default_server = std::string(v);
        } else if (a == "--p2p-bind") {
            options.p2p_bind = std::string(v);
        } else if (a == "--update-pubkey") {
            options.update_pubkey = std::string(v);
        } else if (a == "--credentials") {
            if (v != "secret-service")
                return usage("desktop");
            keyring = qz::desktop::platform::linux_::secret_service_store(
                std::string(qz::desktop::context::make_door_context().product_name));
            options.credentials = keyring.get();
        } else if (a == "--deadline-ms") {
            unsigned long long ms = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), ms);
            // The whole text must be a number: for "500ms" parsing stops at the m, r.ptr is not
            // the end, and usage follows. A minus sign fails too, as the type is unsigned.
            if (r.ec != std::errc() || r.ptr != v.data() + v.size())
                return usage("desktop");
            options.deadline = std::chrono::milliseconds(ms);
        } else {
            return usage("desktop");
        }
    }
    // Set only when the folder is made here, so a folder given with --home is not deleted at the
    // end.
    std::optional<std::filesystem::path> temporary;
    if (!home) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qz-door-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and tmpl then
        // holds the real name.
        if (!::mkdtemp(tmpl.data()))
            return fail("cannot make a temporary folder");
        home = temporary = std::filesystem::path(tmpl);
    }
    // Must come before run_door, so that everything the door looks up in the environment already
    // lies below this folder.
    point_home_at(*home);
    const int status = qz::desktop::door::run_door(std::cin, std::cout, options);
    if (temporary) {
        std::error_code ec;
        // The error_code form does not throw on a file system error, so a failed clean-up leaves
        // the door's status as it is.
        std::filesystem::remove_all(*temporary, ec);
    }
    return status;
}

const Registrar reg{"desktop",
                    "[--home DIR] [--default-server URL] [--update-pubkey B64] [--p2p-bind ADDR] "
                    "[--deadline-ms N] "
                    "[--credentials secret-service] — the desktop core's headless door: "
                    "bridge wire lines on stdin and stdout",
                    desktop};

} // namespace
} // namespace qz::probe
