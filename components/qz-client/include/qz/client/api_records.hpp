/*
 * Pairs plain structs with macro calls that tie their members to JSON keys and mark them required,
 * optional or defaulted. The optional mark goes with std::optional members, while defaulted
 * members have plain types whose initial value stands for "not given". ClientConfig holds
 * IceServer and P2pRelay, so those two are declared and registered ahead of it.
 */
#pragma once
// The REST records the API client reads and writes.
// Interim: the records below stand in for qz/protocol/api.hpp until it is on main; this header
// then only includes it.

#include "qz/protocol/api_query.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/models.hpp"
#include "qz/protocol/models/attachment.hpp"
#include "qz/protocol/models/embed.hpp"
#include "qz/protocol/models/message.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::protocol::api {

// The trailing underscore is needed because auto is a C++ keyword; the JSON name has none.
enum class P2pRelay { auto_, always, off };
// Names pair with enumerators by position, so a new or moved enumerator needs the same change
// here.
QZ_JSON_ENUM(P2pRelay, "auto", "always", "off");

struct IceServer {
    std::vector<std::string> urls;
    // An absent value stays distinct from an empty string, also when records are compared.
    std::optional<std::string> username;
    std::optional<std::string> credential;

    // Order counts: urls {a, b} and {b, a} compare unequal.
    bool operator==(const IceServer&) const = default;
};
QZ_JSON_RECORD(IceServer, "IceServer",
               QZ_FIELD(urls, "urls", required),
               QZ_FIELD(username, "username", optional),
               QZ_FIELD(credential, "credential", optional));

struct ClientConfig {
    std::uint64_t max_upload_bytes = 0;
    std::vector<IceServer> ice_servers;
    P2pRelay p2p_relay = P2pRelay::auto_;
    std::uint32_t p2p_relay_max_mb = 0;
    bool p2p_restart = false;

    // Relies on IceServer's own comparison; a member type without one would delete this operator.
    bool operator==(const ClientConfig&) const = default;
};
QZ_JSON_RECORD(ClientConfig, "ClientConfig",
               QZ_FIELD(max_upload_bytes, "max_upload_bytes", required),
               QZ_FIELD(ice_servers, "ice_servers", required),
               QZ_FIELD(p2p_relay, "p2p_relay", defaulted),
               QZ_FIELD(p2p_relay_max_mb, "p2p_relay_max_mb", defaulted),
               QZ_FIELD(p2p_restart, "p2p_restart", defaulted));

struct LoginResponse {
    std::string token;
    Me me;

    bool operator==(const LoginResponse&) const = default;
};
QZ_JSON_RECORD(LoginResponse, "LoginResponse",
               QZ_FIELD(token, "token", required),
               QZ_FIELD(me, "me", required));

struct ErrorBody {
    std::string code;
    std::string message;

    bool operator==(const ErrorBody&) const = default;
};
QZ_JSON_RECORD(ErrorBody, "ErrorBody",
               QZ_FIELD(code, "code", required),
               QZ_FIELD(message, "message", required));

struct CreateMessageRequest {
    // Not std::optional, so a message without text holds an empty string here.
    std::string content;
    std::vector<Embed> embeds;
    std::optional<Uuid> reply_to;
    std::vector<Uuid> attachment_ids;
    std::vector<P2pFile> p2p_files;
    std::optional<Uuid> thread_id;
    bool also_in_channel = false;
    std::vector<Button> buttons;

    bool operator==(const CreateMessageRequest&) const = default;
};
// A member added to the struct must be listed here as well, or it takes part in comparison but not
// in the JSON.
QZ_JSON_RECORD(CreateMessageRequest, "CreateMessageRequest",
               QZ_FIELD(content, "content", required),
               QZ_FIELD(embeds, "embeds", defaulted),
               QZ_FIELD(reply_to, "reply_to", optional),
               QZ_FIELD(attachment_ids, "attachment_ids", defaulted),
               QZ_FIELD(p2p_files, "p2p_files", defaulted),
               QZ_FIELD(thread_id, "thread_id", optional),
               QZ_FIELD(also_in_channel, "also_in_channel", defaulted),
               QZ_FIELD(buttons, "buttons", defaulted));

} // namespace qz::protocol::api
