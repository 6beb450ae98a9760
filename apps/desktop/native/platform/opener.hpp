#pragma once
// The system opener: addresses and files in their default application, and a file shown in
// the file manager.

#include "platform/common.hpp"

#include <filesystem>
#include <string_view>

namespace qz::desktop::platform {

class Opener {
public:
    virtual ~Opener() = default;
    // The caller checks the address against the opener scope first.
    virtual Status open_url(std::string_view url) = 0;
    virtual Status open_path(const std::filesystem::path& path) = 0;
    // Shows the file selected in its folder (the folder alone where that is all there is).
    virtual Status reveal(const std::filesystem::path& path) = 0;
};

} // namespace qz::desktop::platform
