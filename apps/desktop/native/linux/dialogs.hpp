#pragma once
// Native file dialogs on the main thread, modal to their window; they answer through their
// callbacks from the event loop, so nothing waits in a nested loop. Saving starts in the
// downloads folder (unless the offered name is a path), opening at home.

#include "platform/dialog.hpp"

#include <functional>

class QCoreApplication;
class QWidget;

namespace qz::desktop::platform::qt {

// Loads Qt's own texts for its dialogs in the default locale's language (Korean in the
// program); false when they are not installed, and the dialogs stay in English.
bool load_dialog_texts(QCoreApplication& app);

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
