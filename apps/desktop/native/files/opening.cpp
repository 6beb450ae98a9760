#include "files/opening.hpp"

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

} // namespace qz::desktop::files
