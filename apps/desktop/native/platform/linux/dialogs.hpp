#pragma once
// Native file dialogs on the main thread, modal to their window; they answer through their
// callbacks from the event loop, so nothing waits in a nested loop.

#include "platform/dialog.hpp"

#include <functional>

class QWidget;

namespace qz::desktop::platform::qt {

class FileDialogs final : public platform::Dialogs {
public:
    // The widget of a window by its label, or nullptr.
    explicit FileDialogs(std::function<QWidget*(std::string_view)> window)
        : window_(std::move(window)) {}

    void pick_files(std::string_view window, std::string title, bool multiple,
                    Picked done) override;
    void save_file(std::string_view window, std::string title, std::string default_name,
                   std::vector<FileFilter> filters, Saved done,
                   std::function<void(std::string)> failed) override;

private:
    std::function<QWidget*(std::string_view)> window_;
};

} // namespace qz::desktop::platform::qt
