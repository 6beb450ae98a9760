/*
 * Serves the page's "plugin:" commands by splitting the key into a module and a command and
 * handing them to the window, opener or app branch. An empty optional means that no branch knows
 * the command, while a failure inside a known one comes back as an Answer holding its text. The
 * close command goes through on_window_event, so the page's button and the native one follow the
 * same rule.
 */
#include "app/shell_commands.hpp"

#include "app/grants.hpp"
#include "app/handle.hpp"
#include "app/logging.hpp"
#include "app/window.hpp"

#include <filesystem>

namespace qz::desktop {

namespace {

using commands::Answer;

// Success becomes a null answer; a failure becomes its error text.
Answer status_answer(const platform::Status& s) {
    return s ? Answer::null() : Answer::text(s.error());
}

std::optional<Answer> window_command(AppHandle& app, std::string_view cmd,
                                     const commands::Call& call, const platform::Caller& caller) {
    // The page acts on its own window; a "label" argument may only name it.
    commands::Args args(call);
    // Without a label the caller's own window is meant. The argument check must follow this read,
    // because a label of the wrong type shows up only in args.
    auto label = args.opt<std::string>("label").value_or(caller.window_label);
    if (!args)
        return args.failure();
    platform::Window* w = app.platform.shell.window(label);
    // A missing window and another window's label get the same answer, so the page can't tell the
    // two apart.
    if (!w || label != caller.window_label)
        return Answer::text("window not found");
    if (cmd == "minimize")
        return status_answer(w->minimize());
    if (cmd == "toggle_maximize" || cmd == "internal_toggle_maximize")
        return status_answer(w->toggle_maximize());
    if (cmd == "start_dragging")
        return status_answer(w->start_dragging());
    // For "main" the handler has already hidden the window and answers prevent, which leads to the
    // null answer. For another label it answers proceed, and the window is hidden here rather than
    // destroyed.
    if (cmd == "close") {
        // Same as the close button: the window-event handler decides (main hides).
        if (on_window_event(app, *w, {platform::WindowEvent::Kind::close_requested, {}}) ==
            platform::CloseAction::proceed)
            return status_answer(w->hide());
        return Answer::null();
    }
    if (cmd == "is_maximized")
        return Answer::ok_json(w->is_maximized() ? "true" : "false");
    if (cmd == "is_visible")
        return Answer::ok_json(w->is_visible() ? "true" : "false");
    if (cmd == "title")
        return commands::ok(std::string(app.context.main_window.title));
    return std::nullopt;
}

std::optional<Answer> opener_command(AppHandle& app, std::string_view cmd,
                                     const commands::Call& call) {
    commands::Args args(call);
    if (cmd == "open_url") {
        auto url = args.get<std::string>("url");
        if (!args)
            return args.failure();
        // The scope is checked on the address as the page gave it, before a mailto address is
        // rebuilt. The log line leaves the address out; only the answer to the page repeats it.
        if (!in_opener_scope(app.context, url)) {
            logger("qz_desktop_lib")->warn("opener refused an address outside its scope");
            return Answer::text("Not allowed to open url " + url);
        }
        if (url.starts_with("mailto:"))
            url = rebuild_mailto(url);
        return status_answer(app.platform.opener.open_url(url));
    }
    if (cmd == "reveal_item_in_dir") {
        auto path = args.get<std::string>("path");
        if (!args)
            return args.failure();
        return status_answer(app.platform.opener.reveal(std::filesystem::path(path)));
    }
    return std::nullopt;
}

} // namespace

// For "plugin:window|close" the bar is at 13 and the prefix is 7 long, so the module is the 6
// characters "window" and the command is "close". Since the key must start with the prefix, the
// bar can't come before position 7 and the subtraction can't wrap.
std::optional<commands::Answer> run_shell_command(AppHandle& app, std::string_view key,
                                                  const commands::Call& call,
                                                  const platform::Caller& caller) {
    constexpr std::string_view kPrefix = "plugin:";
    const auto bar = key.find('|');
    if (!key.starts_with(kPrefix) || bar == std::string_view::npos)
        return std::nullopt;
    const auto module = key.substr(kPrefix.size(), bar - kPrefix.size());
    const auto cmd = key.substr(bar + 1);
    if (module == "window")
        return window_command(app, cmd, call, caller);
    if (module == "opener")
        return opener_command(app, cmd, call);
    if (module == "app") {
        if (cmd == "name")
            return commands::ok(std::string(app.context.product_name));
        if (cmd == "version")
            return commands::ok(std::string(app.context.version));
        if (cmd == "identifier")
            return commands::ok(std::string(app.context.identifier));
    }
    return std::nullopt;
}

} // namespace qz::desktop
