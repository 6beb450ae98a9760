#pragma once
// The system opener on a freedesktop session: addresses and files through the desktop's
// default applications; a file shown in its folder through the file manager's D-Bus interface
// (org.freedesktop.FileManager1.ShowItems), else the folder itself is opened.

#include "platform/opener.hpp"

namespace qz::desktop::platform::qt {

class DesktopOpener final : public platform::Opener {
public:
    Status open_url(std::string_view url) override;
    Status open_path(const std::filesystem::path& path) override;
    Status reveal(const std::filesystem::path& path) override;
};

} // namespace qz::desktop::platform::qt
