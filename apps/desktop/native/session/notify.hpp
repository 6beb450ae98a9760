#pragma once
// The notification context of one session: what the gateway callback keeps of the server
// events to decide whether a "notify" or a ringing "dm_call" becomes a native notification,
// and with which title and body. Fed one event at a time under `mutex`; the lock is released
// before delivering.

#include "platform/clock.hpp"
#include "qz/protocol/gateway.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace qz::desktop::session {

// What a decision hands to alerts::deliver (the caller adds the sound: for messages, not calls).
struct Notification {
    std::string title;
    std::string body;
    bool operator==(const Notification&) const = default;
};

// The local wall-clock time of day of an instant, in the process's time zone.
protocol::TimeOfDay local_time_of_day(const protocol::DateTime& t);

class NotifyCtx {
public:
    using LocalZone = std::function<protocol::TimeOfDay(const protocol::DateTime&)>;

    // How many "message_create" messages are kept to find a "notify"'s message.
    static constexpr std::size_t kRecentMessages = 300;
    // Body length in Unicode scalar values.
    static constexpr std::size_t kBodyChars = 200;

    explicit NotifyCtx(platform::Clock& clock, LocalZone zone = local_time_of_day)
        : clock_(clock), zone_(std::move(zone)) {}

    // Notes what later decisions need of "ready", "message_create", "channel_upsert",
    // "channel_remove", "member_upsert" and "me_update"; other events change nothing.
    void track(const protocol::gateway::ServerEvent& event);
    // For "notify" and "dm_call" (after track): the notification to raise, if any.
    std::optional<Notification> decide(const protocol::gateway::ServerEvent& event) const;

    std::optional<Notification> for_notify(const protocol::Uuid& channel_id,
                                           const protocol::Uuid& message_id,
                                           protocol::gateway::NotifyReason reason) const;
    std::optional<Notification> for_call(const protocol::gateway::ServerEvent::DmCall& call) const;
    // The own profile's do-not-disturb, read against the clock now.
    bool do_not_disturb() const;

    // Held by the gateway callback while it tracks and decides, never while delivering.
    std::mutex mutex;

private:
    struct ChannelEntry {
        protocol::ChannelKind kind;
        std::string name;
    };

    platform::Clock& clock_;
    LocalZone zone_;
    std::deque<protocol::Message> recent_; // oldest first
    std::optional<protocol::Me> me_;
    std::optional<protocol::Profile> profile_;
    std::unordered_map<protocol::Uuid, ChannelEntry> channels_;
    std::unordered_map<protocol::Uuid, std::string> names_;
};

// The body of a message's notification: its text (cut to NotifyCtx::kBodyChars), else its
// first file, else its first embed's title or description.
std::string notification_body(const protocol::Message& m);

} // namespace qz::desktop::session
