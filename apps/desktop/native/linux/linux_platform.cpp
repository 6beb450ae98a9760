#include "linux/linux_platform.hpp"

#include "app/grants.hpp"
#include "app/settings.hpp"
#include "context/policy.hpp"
#include "linux/log.hpp"

namespace qz::desktop::platform::qt {

namespace {

ShellPaths shell_paths() {
    const Settings settings = Settings::from_environment(context::kIdentifier);
    return {settings.data_dir / "web", settings.cache_dir / "web"};
}

} // namespace

LinuxPlatform::LinuxPlatform(int& argc, char** argv)
    : schemes_([this](std::function<void()> task) { shell_->post(std::move(task)); }),
      instance_(runtime_dir(),
                QString::fromUtf8(context::kIdentifier.data(),
                                  static_cast<qsizetype>(context::kIdentifier.size()))),
      shell_(std::make_unique<QtShell>(argc, argv, shell_paths(), schemes_, instance_,
                                       [this](const QUrl& url) { open_external(url); })),
      dialogs_([this](std::string_view label) { return shell_->widget(label); }),
      // The program as installed now, before an update could replace the file, and its
      // arguments as given, before Qt takes its own out of them.
      self_update_(ExecutableUpdate::running_executable(), std::vector<std::string>(argv, argv + argc),
                   [this] { instance_.release_for_exec(); }),
      platform_{*shell_,         schemes_, instance_, opener_, dialogs_,     *credentials_,
                *notifications_, *tray_,   *badge_,   *idle_,  self_update_, clock_,
                icon_,           shell_->page_link()} {
}

void LinuxPlatform::open_external(const QUrl& url) {
    // Links and window.open of the page reach the opener only within its scope.
    const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    const context::AppContext* context = shell_->context();
    if (context == nullptr || !in_opener_scope(*context, text)) {
        shell_log().info("address outside the opener scope refused scheme={}",
                         url.scheme().toStdString());
        return;
    }
    const std::string target = url.scheme() == "mailto" ? rebuild_mailto(text) : text;
    if (auto opened = opener_.open_url(target); !opened) {
        shell_log().warn("opening an address failed error={}", opened.error());
    }
}

} // namespace qz::desktop::platform::qt
