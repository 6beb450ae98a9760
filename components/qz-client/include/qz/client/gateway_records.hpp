#pragma once
// The gateway records as the client reads and writes them. Until the protocol library carries
// the typed server events and client frames, an event is its name with its payload kept as a
// JSON value, and a client frame is its JSON object.

#include "qz/protocol/json/value.hpp"
#include "qz/protocol/models/identity.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/uuid.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace qz::client::gateway {

struct ServerEvent {
    std::string t;
    qz::protocol::json::Value d; // null for events without a payload

    bool operator==(const ServerEvent&) const = default;
};

struct ClientFrame {
    qz::protocol::json::Value body; // an object tagged by "op"

    static ClientFrame heartbeat();
    static ClientFrame typing(const qz::protocol::Uuid& channel_id);
};

// {"t":…,"d":…}; "d" left out when null.
std::string write_event(const ServerEvent& e);
std::string write_frame(const ClientFrame& f);
// The reader's error text on failure.
qz::Result<ServerEvent, std::string> read_event(std::string_view text);

// Puts `members` in place of a ready event's member list.
void replace_members(ServerEvent& ready, const std::vector<qz::protocol::Member>& members);

ServerEvent presence_update(const qz::protocol::Uuid& user_id, bool online, bool auto_away);

} // namespace qz::client::gateway
