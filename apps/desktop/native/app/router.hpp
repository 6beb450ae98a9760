#pragma once
// Where a call from the page goes: refused unless it comes from the app's own top-level page,
// "plugin:" names to the grant check and the shell's commands, the rest to the dispatcher.
// Main thread.

#include "commands/wire.hpp"
#include "platform/bridge.hpp"

#include <memory>
#include <string_view>

namespace qz::desktop {

struct AppHandle;

class Router {
public:
    // `page` carries answers, events and channel messages.
    Router(AppHandle& app, std::shared_ptr<platform::PageLink> page)
        : app_(app), page_(std::move(page)) {}

    // A call text as the bridge received it. A text that is no call is logged and dropped;
    // a malformed call with an id is answered "invalid call: …".
    void take_text(std::string_view text, const platform::Caller& caller);

    // A decoded call; its answer goes to `answers` (the page unless given).
    void route(wire::CallLine line, const platform::Caller& caller,
               std::shared_ptr<platform::PageLink> answers = nullptr);

private:
    AppHandle& app_;
    std::shared_ptr<platform::PageLink> page_;
};

// {"id":N,"err":"invalid call: <reason>"}
std::string invalid_call(const wire::CallError& e);

} // namespace qz::desktop
