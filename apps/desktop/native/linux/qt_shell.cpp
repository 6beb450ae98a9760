#include "linux/qt_shell.hpp"

#include "app/startup_stages.hpp"
#include "linux/app_page.hpp"
#include "linux/dialogs.hpp"
#include "linux/instance.hpp"
#include "linux/log.hpp"
#include "linux/main_window.hpp"
#include "linux/schemes.hpp"

#include <QApplication>
#include <QLocale>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace qz::desktop::platform::qt {

namespace {

QString qstr(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Whether the machine's GL is drawn by the CPU (no GPU, as on a virtual display). There every
// shader of the window's scene graph and of the engine's compositor is compiled on the CPU, on
// the main thread, before the first page is shown; drawing in software is much quicker there.
bool software_gl() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext gl;
    if (!gl.create() || !gl.makeCurrent(&surface)) {
        return false;
    }
    const auto* name = reinterpret_cast<const char*>(gl.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(name != nullptr ? name : "").toLower();
    gl.doneCurrent();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") ||
           renderer.contains("swrast") || renderer.contains("software rasterizer");
}

// Whether the machine shows a GPU device: a DRM node or NVIDIA's own. Without one, GL could
// only be a CPU rasteriser.
bool gpu_device() {
    std::error_code ec;
    const bool dri = std::filesystem::directory_iterator("/dev/dri", ec) !=
                     std::filesystem::directory_iterator();
    return dri || std::filesystem::exists("/dev/nvidia0", ec);
}

} // namespace

void QtShell::Link::send(std::string line) {
    std::lock_guard lock(mutex_);
    if (bridge_ != nullptr) {
        bridge_->send(std::move(line));
        return;
    }
    early_.push_back([line = std::move(line)](PageBridge& b) mutable { b.send(std::move(line)); });
}

void QtShell::Link::send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (bridge_ != nullptr) {
        bridge_->send_raw(id, std::move(bytes));
        return;
    }
    early_.push_back([id, bytes = std::move(bytes)](PageBridge& b) mutable {
        b.send_raw(id, std::move(bytes));
    });
}

void QtShell::Link::attach(PageBridge* bridge) {
    std::lock_guard lock(mutex_);
    bridge_ = bridge;
    if (bridge == nullptr) {
        return;
    }
    for (auto& f : early_) {
        f(*bridge);
    }
    early_.clear();
}

QtShell::QtShell(int& argc, char** argv, ShellPaths paths, QtSchemes& schemes,
                 LocalInstance& instance, std::function<void(const QUrl&)> open_external)
    : argc_(argc), argv_(argv), paths_(std::move(paths)), schemes_(schemes), instance_(instance),
      open_external_(std::move(open_external)) {}

QtShell::~QtShell() {
    // Nothing reaches the bridge once it goes; pages before their profile, the profile before
    // the application.
    link_->attach(nullptr);
    main_.reset();
    delete page_;
    delete profile_;
}

Status QtShell::build(const context::AppContext& context, ShellHooks hooks) {
    context_ = &context;
    hooks_ = std::move(hooks);
    origin_ = QUrl(qstr(context.origin));
    if (context.dev_build) {
        dev_origin_ = QUrl(qstr(context.dev_url));
    }
    const std::string app_scheme = origin_.scheme().toStdString();
    schemes_.declare(app_scheme); // before the QApplication exists, as the engine requires

    QApplication::setApplicationName(qstr(context.product_name));
    QApplication::setApplicationVersion(qstr(context.version));
    QApplication::setDesktopFileName(qstr(context.identifier));
    // The interface speaks Korean whatever the machine's locale: the web engine takes its
    // locale (date and time fields, number forms) from the default QLocale when it starts.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    // Without a GPU, X's GL is not loaded at all: loading it (a CPU rasteriser with its shader
    // compiler) only to draw in software took about 60 ms of the start. The setting is the
    // application's own; programs it starts do not inherit it.
    const bool choose_drawing = !qEnvironmentVariableIsSet("QT_QUICK_BACKEND");
    const bool no_gpu = choose_drawing && !gpu_device();
    const bool gl_off = no_gpu && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    if (gl_off) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    auto app = std::make_unique<QApplication>(argc_, argv_);
    if (gl_off) {
        qunsetenv("QT_XCB_GL_INTEGRATION");
    }
    startup_stage("application");
    // Before the first window and the web engine: both follow the scene graph's choice.
    if (choose_drawing && (no_gpu || software_gl())) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        startup_stage("software drawing");
    }
    if (!load_dialog_texts(*app)) {
        shell_log().warn("Qt's Korean translations are not installed");
    }
    // Closing the window hides it; the program lives on until it is told to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    {
        std::lock_guard lock(post_mutex_);
        app_ = std::move(app);
        for (auto& task : before_app_) {
            QMetaObject::invokeMethod(app_.get(), std::move(task), Qt::QueuedConnection);
        }
        before_app_.clear();
    }
    if (auto listening = instance_.listen(); !listening) {
        return failed(listening.error());
    }

    // A named profile keeps its storage on disk (the default profile is off the record).
    profile_ = new QWebEngineProfile(qstr(context.identifier));
    profile_->setPersistentStoragePath(QString::fromStdString(paths_.profile_dir.string()));
    profile_->setCachePath(QString::fromStdString(paths_.cache_dir.string()));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    app_scheme_ = new AppSchemeHandler(context.assets, origin_, blobs_, profile_);
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(app_scheme), app_scheme_);
    schemes_.install(profile_);
    startup_stage("web profile");

    QTimer::singleShot(0, app_.get(), [this] { create_main_window(); });
    return ok();
}

void QtShell::create_main_window() {
    const context::AppContext& c = *context_;
    page_ = new AppPage(profile_, origin_, dev_origin_, open_external_);
    page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    auto* bridge = new PageBridge(page_, std::string(c.main_window.label),
                                  origin_.toString(QUrl::RemovePath), blobs_, hooks_.command);
    channel_ = new QWebChannel(page_);
    channel_->registerObject(QString::fromLatin1(PageBridge::kChannelName), bridge);
    page_->setWebChannel(channel_);

    QWebEngineScript script;
    script.setName(QStringLiteral("qz-bridge"));
    QStringList origins{origin_.toString(QUrl::RemovePath)};
    if (!dev_origin_.isEmpty()) {
        origins << dev_origin_.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
    }
    const int call_index = bridge->metaObject()->indexOfMethod("call(QString,QString)");
    script.setSourceCode(bridge_script(bridge->launch_token(), origins, call_index));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page_->scripts().insert(script);

    // The page starts loading before its window is built: the engine starts its page process
    // meanwhile, which is most of the way to the first painted page.
    QObject::connect(page_, &QWebEnginePage::loadFinished, page_, [](bool ok) {
        startup_stage(ok ? "page loaded" : "page failed to load");
    });
    const QUrl start =
        dev_origin_.isEmpty() ? origin_.resolved(QUrl(qstr(c.main_window.url))) : dev_origin_;
    page_->load(start);

    main_ = std::make_unique<MainWindow>(c.main_window, c.icon, page_, hooks_.window_event);
    link_->attach(bridge);
    startup_stage("page and window");
    main_->QWidget::show();
    (void)main_->set_focus(); // visible and focused at creation
    startup_stage("window shown");

    if (hooks_.setup) {
        if (auto done = hooks_.setup(); !done) {
            std::fprintf(stderr, "set-up failed: %s\n", done.error().c_str());
            quit(1);
            return;
        }
    }
    startup_stage("set-up");
    if (hooks_.run_event) {
        hooks_.run_event(RunEvent::ready);
    }
}

int QtShell::run() {
    if (!app_) {
        return 1;
    }
    const int status = QApplication::exec();
    if (hooks_.run_event) {
        hooks_.run_event(RunEvent::exit);
    }
    return status;
}

void QtShell::quit(int status) {
    post([status] { QApplication::exit(status); });
}

Window* QtShell::window(std::string_view label) {
    return main_ && main_->label() == label ? main_.get() : nullptr;
}

QWidget* QtShell::widget(std::string_view label) {
    return main_ && main_->label() == label ? main_.get() : nullptr;
}

void QtShell::post(std::function<void()> task) {
    std::lock_guard lock(post_mutex_);
    if (!app_) {
        before_app_.push_back(std::move(task));
        return;
    }
    QMetaObject::invokeMethod(app_.get(), std::move(task), Qt::QueuedConnection);
}

} // namespace qz::desktop::platform::qt
