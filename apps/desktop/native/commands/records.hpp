#pragma once
// The command layer's own argument records: how "send_files" sends, and which withdrawn offer
// "p2p_restart" brings back.

#include "qz/client/p2p_offers.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/models/attachment.hpp"
#include "qz/protocol/uuid.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace qz::desktop::commands {

enum class SendMode { server, p2p };
QZ_JSON_ENUM(SendMode, "server", "p2p");

struct RestartTarget {
    protocol::Uuid channel_id;
    protocol::Uuid message_id;
    std::optional<protocol::Uuid> thread_id;
    bool also_in_channel = false;
    protocol::Uuid owner_id;
    protocol::P2pFile file;

    // Whether the registered file can be offered again as it is: the entry has a recorded
    // modification time, was posted in the same place, has the same name and size, and the
    // file at its path (links followed) is still a regular file of that size and modification
    // time to the nanosecond. Never fails: any doubt is false.
    bool reusable(const client::p2p::SharedFile& entry) const;
    bool operator==(const RestartTarget&) const = default;
};
QZ_JSON_RECORD(RestartTarget, "RestartTarget", QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(message_id, "message_id", required),
               QZ_FIELD(thread_id, "thread_id", optional),
               QZ_FIELD(also_in_channel, "also_in_channel", required),
               QZ_FIELD(owner_id, "owner_id", required), QZ_FIELD(file, "file", required));

// "pick_files": the dialog's entries as local paths (file addresses converted, the rest
// skipped).
std::vector<std::filesystem::path> local_paths(const std::vector<std::string>& entries);
// "p2p_shared": the offer ids, in registry order.
std::vector<protocol::Uuid> offer_ids(const client::p2p::OfferList& list);
// "p2p_restart": the list without the entries of `offer`, the others in order.
void remove_offer(client::p2p::OfferList& list, const protocol::Uuid& offer);

} // namespace qz::desktop::commands
