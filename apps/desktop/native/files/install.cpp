/*
 * Connects the registry's events and notifications to the app and registers the preview scheme;
 * the callbacks keep a reference to the app, which must outlive them.
 */
#include "files/install.hpp"

#include "alerts/alerts.hpp"
#include "app/handle.hpp"
#include "files/preview.hpp"

namespace qz::desktop::files {

void install(AppHandle& app) {
    FilesOutlet outlet;
    outlet.emit = [&app](std::string_view event, std::string payload) {
        app.emitter.emit(event, std::move(payload));
    };
    outlet.notify = [&app](std::string title, std::string body) {
        alerts::deliver(app, title, body, false);
    };
    app.state.files->attach(std::move(outlet));
    app.platform.schemes.register_scheme(std::string(kPreviewScheme), preview_handler(app));
}

} // namespace qz::desktop::files
