// The program's own synchronous commands: build information and the login-visibility answer.
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "update/update.hpp"

namespace qz::desktop::commands {

Answer build_info(AppHandle& app, Call&) {
    return ok(update::build_info(app));
}

Answer choose_login_visibility(AppHandle& app, Call& call) {
    Args a(call);
    const auto id = a.get<Uuid>("id");
    const auto invisible = a.opt<bool>("invisible");
    if (!a)
        return a.failure();
    app.login_choice.answer(id, invisible);
    return Answer::null();
}

} // namespace qz::desktop::commands
