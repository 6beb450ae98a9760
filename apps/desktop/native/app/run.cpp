#include "app/run.hpp"
#include "app/handle.hpp"
#include "app/logging.hpp"
#include "app/page_emitter.hpp"
#include "app/router.hpp"
#include "app/setup.hpp"
#include "app/startup_stages.hpp"
#include "app/window.hpp"
#include "files/install.hpp"
#include "qz/client/runtime.hpp"

#include <cstdio>
#include <cstdlib>

namespace qz::desktop {

int run(platform::Platform& platform, RunOptions options) {
    // 1. Logging, before any logger exists.
    install_logging(LogFilter::from_env(std::getenv("SPDLOG_LEVEL")), options.log_sink);
    startup_stage("logging");

    // 2. The application context.
    auto outcome = build_context_on_thread(options.make_context, options.create_thread);
    if (!std::holds_alternative<context::AppContext>(outcome))
        return report_context_failure(outcome);
    const context::AppContext ctx = std::get<context::AppContext>(std::move(outcome));
    startup_stage("context");
    if (!ctx.icon.rgba.empty())
        platform.icon.set(platform::Rgba{ctx.icon.width, ctx.icon.height,
                                         {ctx.icon.rgba.begin(), ctx.icon.rgba.end()}});

    // 3. Single instance first: a second start hands over before any state of its own.
    AppHandle* handle = nullptr;
    auto role = platform.instance.claim([&handle](std::vector<std::string>, std::string) {
        if (handle)
            show_main_window(*handle);
    });
    if (!role) {
        logger("qz_desktop_lib")->warn("single instance unavailable error={}", role.error());
    } else if (*role == platform::SingleInstance::Role::secondary) {
        return 0;
    }

    startup_stage("single instance");

    // 4. Shared state.
    Settings settings = Settings::from_environment(ctx.identifier);
    if (options.default_server)
        settings.default_server = update::baked(*options.default_server);
    settings.update_pubkey = options.update_pubkey;
    if (options.p2p_bind)
        settings.p2p_bind = *options.p2p_bind;
    // The runtime outlives the state: what the state still holds at the end (a transfer's
    // abort handle keeping an HTTP client, say) is taken apart while the runtime's services
    // are there.
    client::Runtime runtime;
    AppState state;
    client::LoginChoice login_choice;
    update::Pending pending;
    PageEmitter emitter(platform.page);
    AppHandle app{platform, ctx, settings, emitter, state, login_choice, pending,
                  runtime.executor(), runtime.blocking_executor()};
    handle = &app;
    Router router(app, platform.page);
    // Tasks still running at the end refer to the handle, the emitter and the router: the
    // runtime's threads end before those go, on every way out of this function.
    struct StopRuntime {
        client::Runtime& runtime;
        ~StopRuntime() { runtime.stop(); }
    } stop_runtime{runtime};

    // 5. The file registry's events and the picture previews.
    files::install(app);

    // 6. Hooks: set-up, window events, commands.
    platform::ShellHooks hooks;
    hooks.setup = [&app] { return setup_step(app); };
    hooks.window_event = [&app](platform::Window& w, const platform::WindowEvent& e) {
        return on_window_event(app, w, e);
    };
    hooks.run_event = [&app](platform::RunEvent e) {
        if (e == platform::RunEvent::reopen)
            show_main_window(app);
    };
    hooks.command = [&router](std::string_view text, const platform::Caller& caller) {
        router.take_text(text, caller);
    };

    // 7. Build and run.
    startup_stage("core ready");
    if (auto built = platform.shell.build(ctx, std::move(hooks)); !built) {
        std::fprintf(stderr, "building the application failed: %s\n", built.error().c_str());
        return 1;
    }
    const int status = platform.shell.run();
    // The session's gateway and tasks live on the runtime: they end while it still runs.
    if (auto slot = state.session.try_lock())
        (*slot)->reset();
    handle = nullptr;
    return status;
}

} // namespace qz::desktop
