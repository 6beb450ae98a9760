#include "files/opening.hpp"

#include "qz/protocol/text.hpp"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::desktop::files {

namespace {

// Launchers, scripts, programs and packages a desktop would run or install on a double click.
constexpr std::array<std::string_view, 24> kRunnable{
    "appimage", "bash", "bat", "bin", "cmd", "com", "csh", "deb", "desktop", "elf", "exe", "flatpakref",
    "jar", "ksh", "msi", "pl", "ps1", "py", "rb", "rpm", "run", "sh", "snap", "zsh"};

std::string lower_extension(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// ELF programs and "#!" scripts, whatever their name says.
bool starts_like_program(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char head[4] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n >= 2 && head[0] == '#' && head[1] == '!')
        return true;
    return n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

} // namespace

bool runs_when_opened(const std::filesystem::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return true; // nothing to judge: refuse rather than guess
    if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return true;
    const std::string ext = lower_extension(path);
    if (std::find(kRunnable.begin(), kRunnable.end(), ext) != kRunnable.end())
        return true;
    return starts_like_program(path);
}

std::optional<std::filesystem::path> local_path_of(std::string_view entry) {
    static constexpr std::string_view kFile = "file://";
    if (entry.starts_with('/'))
        return std::filesystem::path(std::string(entry));
    if (entry.size() < kFile.size() ||
        !std::equal(kFile.begin(), kFile.end(), entry.begin(),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); }))
        return std::nullopt;
    entry.remove_prefix(kFile.size());
    const auto slash = entry.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = entry.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    entry.remove_prefix(slash);
    if (const auto end = entry.find_first_of("?#"); end != std::string_view::npos)
        entry = entry.substr(0, end);
    std::string path;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] != '%') {
            path.push_back(entry[i]);
            continue;
        }
        if (i + 2 >= entry.size())
            return std::nullopt;
        const int hi = protocol::text::hex_value(entry[i + 1]);
        const int lo = protocol::text::hex_value(entry[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0')
            return std::nullopt;
        path.push_back(c);
        i += 2;
    }
    return std::filesystem::path(path);
}

} // namespace qz::desktop::files
