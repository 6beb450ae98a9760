#pragma once
// The self-update installer on Linux: the package (the program itself) is written beside the
// installed executable and renamed over it, so the folder always holds the whole old or the
// whole new program; then the new one is executed in this process.

#include "platform/self_update.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qz::desktop::platform::qt {

class ExecutableUpdate final : public platform::SelfUpdate {
public:
    // `executable`: the installed program (`running_executable` at start, before any update
    // could replace it); `argv`: the arguments to start it with again; `release`: frees what the
    // new program must take over (the single-instance lock and socket), called just before exec.
    ExecutableUpdate(std::filesystem::path executable, std::vector<std::string> argv, std::function<void()> release);

    qz::Result<std::unique_ptr<Package>, std::string> begin(std::string_view version) override;
    Status restart() override;

    // /proc/self/exe resolved; empty when it cannot be read.
    static std::filesystem::path running_executable();

private:
    std::filesystem::path executable_;
    std::vector<std::string> argv_;
    std::function<void()> release_;
};

} // namespace qz::desktop::platform::qt
