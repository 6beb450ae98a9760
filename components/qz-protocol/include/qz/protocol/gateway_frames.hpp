#pragma once
// Client frames: what the client sends on the gateway connection, one JSON object whose first
// member "op" names the operation, the operation's members after it. Written only; the client
// never reads a frame.
//
//     std::string text = json::to_json(ClientFrame{ClientFrame::Typing{channel_id}});
//     // {"op":"typing","channel_id":"..."}

#include "qz/protocol/gateway_signal.hpp"

#include <string>
#include <variant>

namespace qz::protocol::gateway {

struct ClientFrame {
    // Built by no part of the client (the connection is authorised when it opens); kept so
    // that the frame family is whole.
    struct Identify {
        std::string token;
    };
    struct Heartbeat {};
    struct Idle {
        bool idle = false; // the local user counts as idle
    };
    struct Typing {
        Uuid channel_id;
    };
    struct Signal {
        Uuid to; // the receiving user
        Uuid transfer_id;
        RtcSignal signal;
    };

    using Variant = std::variant<Identify, Heartbeat, Idle, Typing, Signal>;
    Variant value;
};

// The member tables (the order in which the members follow "op").
QZ_JSON_RECORD_AS(ClientFrame::Identify, "struct variant ClientFrame::Identify",
                  QZ_FIELD(token, "token", required));
constexpr auto qz_json_record(json::Tag<ClientFrame::Heartbeat>) {
    return json::record<ClientFrame::Heartbeat>("struct variant ClientFrame::Heartbeat");
}
QZ_JSON_RECORD_AS(ClientFrame::Idle, "struct variant ClientFrame::Idle",
                  QZ_FIELD(idle, "idle", required));
QZ_JSON_RECORD_AS(ClientFrame::Typing, "struct variant ClientFrame::Typing",
                  QZ_FIELD(channel_id, "channel_id", required));
QZ_JSON_RECORD_AS(ClientFrame::Signal, "struct variant ClientFrame::Signal",
                  QZ_FIELD(to, "to", required), QZ_FIELD(transfer_id, "transfer_id", required),
                  QZ_FIELD(signal, "signal", required));

// {"op":"<operation>", members...}, compact.
void qz_json_write(std::string& out, const ClientFrame& frame);
std::string write_client_frame(const ClientFrame& frame);

} // namespace qz::protocol::gateway
