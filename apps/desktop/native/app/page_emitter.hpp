#pragma once
// Events to the page as {"event":name,"payload":…} lines on the bridge.

#include "app/emitter.hpp"
#include "commands/wire.hpp"
#include "platform/bridge.hpp"

#include <memory>

namespace qz::desktop {

class PageEmitter final : public Emitter {
public:
    explicit PageEmitter(std::shared_ptr<platform::PageLink> page) : page_(std::move(page)) {}
    void emit(std::string_view event, std::string payload) override {
        page_->send(wire::encode_event(event, payload));
    }

private:
    std::shared_ptr<platform::PageLink> page_;
};

} // namespace qz::desktop
