#include "app/router.hpp"

#include "app/grants.hpp"
#include "app/handle.hpp"
#include "app/logging.hpp"
#include "app/shell_commands.hpp"
#include "commands/dispatch.hpp"

namespace qz::desktop {

std::string invalid_call(const wire::CallError& e) {
    return wire::encode_answer(e.id, commands::Answer::text("invalid call: " + e.reason));
}

void Router::take_text(std::string_view text, const platform::Caller& caller) {
    auto doc = wire::parse_line(text);
    if (!doc) {
        logger("qz_desktop_lib")->warn("dropped a bridge message reason={}", doc.error());
        return;
    }
    auto decoded = wire::decode_call(*doc);
    if (auto* bad = std::get_if<wire::BadLine>(&decoded)) {
        logger("qz_desktop_lib")->warn("dropped a bridge message reason={}", bad->reason);
    } else if (auto* e = std::get_if<wire::CallError>(&decoded)) {
        page_->send(invalid_call(*e));
    } else {
        route(std::move(std::get<wire::CallLine>(decoded)), caller);
    }
}

void Router::route(wire::CallLine line, const platform::Caller& caller,
                   std::shared_ptr<platform::PageLink> answers) {
    commands::Call call{std::move(line.invoke), std::move(line.payload),
                        commands::Resolver(line.id, answers ? std::move(answers) : page_), page_};
    if (!caller_allowed(app_.context, caller)) {
        logger("qz_desktop_lib")
            ->warn("refused a call from outside the app page command={}", call.name);
        call.resolver.answer(commands::Answer::text("Command " + call.name + " not allowed"));
        return;
    }
    if (call.name.starts_with("plugin:")) {
        if (!granted(app_.context, call.name, caller)) {
            logger("qz_desktop_lib")->warn("refused a shell command command={}", call.name);
            call.resolver.answer(commands::Answer::text("Command " + call.name + " not allowed"));
            return;
        }
        if (auto a = run_shell_command(app_, call.name, call, caller)) {
            call.resolver.answer(std::move(*a));
            return;
        }
    } else if (commands::dispatch(app_, call)) {
        return;
    }
    call.resolver.answer(commands::Answer::text("Command " + call.name + " not found"));
}

} // namespace qz::desktop
