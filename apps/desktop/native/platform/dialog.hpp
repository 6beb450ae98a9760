#pragma once
// Native file dialogs, modal on a window. They run on the main thread; the answer arrives
// through the callback, also on the main thread (a command awaits it without blocking).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::desktop::platform {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

class Dialogs {
public:
    // Empty: the dialog was cancelled. The entries are what the dialog returned (paths or
    // file addresses); the caller turns them into local paths.
    using Picked = std::function<void(std::optional<std::vector<std::string>>)>;
    using Saved = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~Dialogs() = default;
    virtual void pick_files(std::string_view window, std::string title, bool multiple,
                            Picked done) = 0;
    // A dialog that cannot be shown answers through `failed` with its reason.
    virtual void save_file(std::string_view window, std::string title, std::string default_name,
                           std::vector<FileFilter> filters, Saved done,
                           std::function<void(std::string)> failed) = 0;
};

} // namespace qz::desktop::platform
