#pragma once
// Transfer events: what the web interface is told about each file transfer, peer-to-peer or
// through the server. Written as one object whose first key "kind" names the event.

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qz::protocol::transfer {

enum class TransferMode { server, p2p };
QZ_JSON_ENUM(TransferMode, "server", "p2p");

enum class TransferRoute { direct, relay };
QZ_JSON_ENUM(TransferRoute, "direct", "relay");

enum class TransferDirection { send, receive };
QZ_JSON_ENUM(TransferDirection, "send", "receive");

struct Started {
    Uuid id;
    TransferMode mode = TransferMode::p2p;
    TransferDirection direction = TransferDirection::receive;
    std::string filename;
    std::uint64_t total = 0;
    std::optional<Uuid> peer; // none for transfers through the server
    Uuid file_id;             // offer id, attachment id or the desktop layer's file id

    bool operator==(const Started&) const = default;
};
QZ_JSON_RECORD_AS(Started, "struct variant TransferEvent::Started",
                  QZ_FIELD(id, "id", required),
                  QZ_FIELD(mode, "mode", required),
                  QZ_FIELD(direction, "direction", required),
                  QZ_FIELD(filename, "filename", required),
                  QZ_FIELD(total, "total", required),
                  QZ_FIELD(peer, "peer", optional),
                  QZ_FIELD(file_id, "file_id", required));

struct Progress {
    Uuid id;
    std::uint64_t bytes = 0;
    std::uint64_t total = 0;

    bool operator==(const Progress&) const = default;
};
QZ_JSON_RECORD_AS(Progress, "struct variant TransferEvent::Progress",
                  QZ_FIELD(id, "id", required),
                  QZ_FIELD(bytes, "bytes", required),
                  QZ_FIELD(total, "total", required));

struct Route {
    Uuid id;
    TransferRoute route = TransferRoute::direct;

    bool operator==(const Route&) const = default;
};
QZ_JSON_RECORD_AS(Route, "struct variant TransferEvent::Route",
                  QZ_FIELD(id, "id", required),
                  QZ_FIELD(route, "route", required));

struct Completed {
    Uuid id;

    bool operator==(const Completed&) const = default;
};
QZ_JSON_RECORD_AS(Completed, "struct variant TransferEvent::Completed",
                  QZ_FIELD(id, "id", required));

struct Failed {
    Uuid id;
    std::string error; // shown to the user as it stands

    bool operator==(const Failed&) const = default;
};
QZ_JSON_RECORD_AS(Failed, "struct variant TransferEvent::Failed",
                  QZ_FIELD(id, "id", required),
                  QZ_FIELD(error, "error", required));

struct Cancelled {
    Uuid id;

    bool operator==(const Cancelled&) const = default;
};
QZ_JSON_RECORD_AS(Cancelled, "struct variant TransferEvent::Cancelled",
                  QZ_FIELD(id, "id", required));

using TransferEvent = std::variant<Started, Progress, Route, Completed, Failed, Cancelled>;
QZ_JSON_INTERNALLY_TAGGED(TransferEvent, "TransferEvent", "kind", "started", "progress", "route",
                          "completed", "failed", "cancelled");

// The id every event of one transfer carries.
const Uuid& transfer_id(const TransferEvent& event);

// The event name and the event's JSON text, as the desktop shell emits them.
struct EventCarrier {
    std::string name;
    std::string payload;
};

// Writes the event for the desktop shell under `name` ("transfer://event"). The records hold
// only texts, integers, UUIDs and enumeration names, so writing cannot fail.
EventCarrier carry(std::string_view name, const TransferEvent& event);

} // namespace qz::protocol::transfer
