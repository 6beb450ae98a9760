#pragma once
// The desktop shell on Qt 6.4: builds the QApplication from the application context (schemes
// declared first), a named persistent web profile, the window "main" with its page and
// bridge once the event loop runs, and lets any thread post work onto the main thread.

#include "context/app_context.hpp"
#include "linux/blob_store.hpp"
#include "linux/page_bridge.hpp"
#include "platform/shell.hpp"

#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QApplication;
class QWebChannel;
class QWebEngineProfile;

namespace qz::desktop::platform::qt {

class AppPage;
class AppSchemeHandler;
class LocalInstance;
class MainWindow;
class QtSchemes;

struct ShellPaths {
    std::filesystem::path profile_dir; // $XDG_DATA_HOME/<identifier>/web
    std::filesystem::path cache_dir;   // $XDG_CACHE_HOME/<identifier>/web
};

class QtShell final : public platform::Shell {
public:
    // `argc`/`argv` outlive the shell (Qt keeps them). `open_external` takes links and
    // window.open addresses of the page (the opener, within its scope).
    QtShell(int& argc, char** argv, ShellPaths paths, QtSchemes& schemes, LocalInstance& instance,
            std::function<void(const QUrl&)> open_external);
    ~QtShell() override;

    Status build(const context::AppContext& context, ShellHooks hooks) override;
    int run() override;
    void quit(int status) override;
    Window* window(std::string_view label) override;
    void post(std::function<void()> task) override;

    // The page's end of the bridge; it queues whatever is sent before the window exists.
    std::shared_ptr<platform::PageLink> page_link() const { return link_; }
    QWidget* widget(std::string_view label);
    // The context the shell was built with; nullptr before build.
    const context::AppContext* context() const { return context_; }

private:
    // Forwards to the bridge once the page exists; keeps what comes earlier.
    class Link final : public platform::PageLink {
    public:
        void send(std::string line) override;
        void send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) override;
        void attach(PageBridge* bridge); // nullptr: the bridge is gone, drop what comes

    private:
        std::mutex mutex_;
        PageBridge* bridge_ = nullptr;
        std::vector<std::function<void(PageBridge&)>> early_;
    };

    void create_main_window();

    int& argc_;
    char** argv_;
    ShellPaths paths_;
    QtSchemes& schemes_;
    LocalInstance& instance_;
    std::function<void(const QUrl&)> open_external_;
    const context::AppContext* context_ = nullptr;
    ShellHooks hooks_;
    QUrl origin_;
    QUrl dev_origin_;
    BlobStore blobs_;
    std::shared_ptr<Link> link_ = std::make_shared<Link>();

    std::mutex post_mutex_;
    std::vector<std::function<void()>> before_app_;

    std::unique_ptr<QApplication> app_;
    QWebEngineProfile* profile_ = nullptr;
    AppSchemeHandler* app_scheme_ = nullptr;
    AppPage* page_ = nullptr;
    QWebChannel* channel_ = nullptr;
    std::unique_ptr<MainWindow> main_;
};

} // namespace qz::desktop::platform::qt
