#pragma once
// The notification context of a session: what the gateway callback tracks of the server
// events to decide on native notifications ("notify" and "dm_call"). Owned by the gateway
// callback alone; the notification issue gives it its memory and decisions. Until then it
// keeps nothing and decides on nothing.

#include "qz/protocol/gateway.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace qz::desktop::session {

struct Notification {
    std::string title;
    std::string body;
};

class NotifyCtx {
public:
    // Notes what later decisions need of the event.
    void track(const protocol::gateway::ServerEvent&) {}
    // For "notify" and "dm_call": the notification to show, if any.
    std::optional<Notification> decide(const protocol::gateway::ServerEvent&) { return std::nullopt; }

    // Held only while tracking and deciding.
    std::mutex mutex;
};

} // namespace qz::desktop::session
