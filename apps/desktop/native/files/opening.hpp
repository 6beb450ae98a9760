#pragma once
// What "open_download" may hand to the system opener: data files only. A received file that
// would run (an execute bit, a launcher, a script or a program) is shown in its folder only.

#include <filesystem>
#include <string_view>

namespace qz::desktop::files {

inline constexpr std::string_view kRefusedExecutable = "실행 파일은 열지 않습니다";

// True when the file could run or launch something if opened.
bool runs_when_opened(const std::filesystem::path& path);

} // namespace qz::desktop::files
