#pragma once
// A page link for round trips: the next answer line of a call (events are passed over) goes to
// the future that arm() handed out.

#include "platform/bridge.hpp"

#include <future>
#include <string>
#include <vector>

namespace qz::desktop::testing {

class PromiseLink final : public platform::PageLink {
public:
    void send(std::string line) override {
        if (line.starts_with("{\"id\":"))
            promise_.set_value(std::move(line));
    }
    void send_raw(std::uint64_t, std::vector<std::uint8_t>) override {}
    std::future<std::string> arm() {
        promise_ = {};
        return promise_.get_future();
    }

private:
    std::promise<std::string> promise_;
};

} // namespace qz::desktop::testing
