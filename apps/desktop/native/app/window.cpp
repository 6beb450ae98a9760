/*
 * Brings the main window back and turns native window events into page events, with the returned
 * CloseAction telling the caller whether a close may go on.
 */
#include "app/window.hpp"

#include "app/handle.hpp"
#include "qz/protocol/json/record.hpp"

namespace qz::desktop {

void show_main_window(AppHandle& app) {
    platform::Window* w = app.platform.shell.window(kMainWindow);
    if (!w)
        return;
    (void)w->unminimize();
    (void)w->show();
    (void)w->set_focus();
}

platform::CloseAction on_window_event(AppHandle& app, platform::Window& window,
                                      const platform::WindowEvent& event) {
    using Kind = platform::WindowEvent::Kind;
    switch (event.kind) {
    case Kind::drag_enter:
        app.emitter.emit("files://drag", "true");
        break;
    case Kind::drop: {
        const auto files = app.state.files->register_files(event.paths);
        app.emitter.emit("files://drag", "false");
        if (!files.empty())
            app.emitter.emit("files://dropped", protocol::json::to_json(files));
        break;
    }
    case Kind::drag_leave:
        app.emitter.emit("files://drag", "false");
        break;
    case Kind::close_requested:
        if (window.label() == kMainWindow) {
            (void)window.hide();
            return platform::CloseAction::prevent;
        }
        break;
    case Kind::drag_over:
    case Kind::other:
        break;
    }
    return platform::CloseAction::proceed;
}

} // namespace qz::desktop
