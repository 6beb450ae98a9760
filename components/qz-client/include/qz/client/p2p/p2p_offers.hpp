#pragma once
// The files this device offers to peers, and the offers file that keeps them between sessions:
// one JSON object from offer id to `SharedFile`, written compactly.
//
//   auto offers = p2p::read_offers(text);           // whole file; any fault fails it whole
//   auto text = p2p::write_offers(engine_list);     // "{}" when there is nothing to keep
//
// The records also have the JSON engine's entry points (json::from_text<SharedFile>, ...); a
// record read from JSON can always be written again, but one built here may hold a path that
// is not UTF-8 or a time before 1970, so writers of built records use json::to_json_checked.
// Pure functions, safe from any thread.

#include "qz/protocol/json/local_values.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qz::client::p2p {

using protocol::Uuid;
using SystemTime = protocol::json::SystemTime;

// The conversation in which an offer was posted, for a later relay upload through the server.
struct UploadTarget {
    Uuid channel_id;
    std::optional<Uuid> thread_id; // set when the offer was posted in a thread
    bool also_in_channel = false;  // the thread message is also shown in the channel
    SystemTime modified{};         // the file's modification time when it was shared

    bool operator==(const UploadTarget&) const = default;
};
QZ_JSON_RECORD(UploadTarget, "UploadTarget",
               QZ_FIELD(channel_id, "channel_id", required),
               QZ_FIELD(thread_id, "thread_id", optional),
               QZ_FIELD(also_in_channel, "also_in_channel", required),
               QZ_FIELD(modified, "modified", required));

// One offered file.
struct SharedFile {
    std::filesystem::path path; // where the file lies on this device
    std::string filename;       // the name peers are shown
    std::uint64_t size = 0;     // the length when it was shared
    // None for offers kept before uploads existed and when the modification time was unknown.
    std::optional<UploadTarget> upload;

    bool operator==(const SharedFile&) const = default;
};
QZ_JSON_RECORD(SharedFile, "SharedFile",
               QZ_FIELD(path, "path", required),
               QZ_FIELD(filename, "filename", required),
               QZ_FIELD(size, "size", required),
               QZ_FIELD(upload, "upload", optional));

// The registry's shape: offer id to file, in no particular order.
using Offers = std::unordered_map<Uuid, SharedFile>;
// A snapshot of the registry, pairs in the map's order.
using OfferList = std::vector<std::pair<Uuid, SharedFile>>;

// The whole offers file: one object and nothing but whitespace after it. Keys are read in any
// UUID text form; a key given twice keeps its later value. Fails with the engine's error
// (positioned) on the first fault; a key that is no UUID gives "UUID parsing failed: ...".
Result<Offers, protocol::json::Error> read_offers(std::string_view text);

// The offers file's text for a snapshot, keys in the list's order; "{}" for none. Fails, and
// gives no text, when a path is not UTF-8 or a modification time lies before 1970.
Result<std::string, protocol::json::Error> write_offers(const OfferList& offers);

} // namespace qz::client::p2p
