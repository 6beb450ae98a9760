/*
 * Signs a byte string by writing it to a temporary file, running the script over it and splitting
 * the printed text into public key and signature. Calls that pass the same key_file share one key,
 * which lets a test sign two packages alike; a failed run throws.
 */
#pragma once
// Throwaway update signatures for tests, made by tests/support/sign_update.py with Python's
// own Ed25519 and BLAKE2b.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace qz::desktop::test {

struct Signed {
    std::string pubkey;    // the build's key setting
    std::string signature; // the signature file
};

// The environment variable wins. Otherwise the script is looked for beside this header, at the
// path the compiler recorded.
inline std::filesystem::path sign_script() {
    if (const char* src = std::getenv("QZ_SOURCE_DIR"))
        return std::filesystem::path(src) / "apps/desktop/native/tests/support/sign_update.py";
    return std::filesystem::path(__FILE__).parent_path() / "sign_update.py";
}

// Signs `package`; `key_file` (when given) keeps the key pair for later calls.
inline Signed sign(std::string_view package, std::string_view algorithm = "ED",
                   const std::filesystem::path& key_file = {}) {
    const auto dir = std::filesystem::temp_directory_path();
    // The process id keeps test programs running side by side apart.
    const auto path = dir / ("qz-package-" + std::to_string(::getpid()) + "-" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(&package)));
    // The unnamed stream closes at the end of this statement, so the script sees every byte.
    std::ofstream(path, std::ios::binary).write(package.data(), static_cast<std::streamsize>(package.size()));
    std::string command = "/usr/bin/python3 '" + sign_script().string() + "' '" + path.string() +
                          "' --algorithm " + std::string(algorithm);
    if (!key_file.empty()) command += " --key '" + key_file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    std::array<char, 4096> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0;) out.append(buf.data(), n);
    std::filesystem::remove(path);
    // The first line is the key and the rest is the signature; output without a line end counts as
    // failure.
    const auto eol = out.find('\n');
    if (eol == std::string::npos) throw std::runtime_error("signing failed: " + command);
    return Signed{out.substr(0, eol), out.substr(eol + 1)};
}

} // namespace qz::desktop::test
