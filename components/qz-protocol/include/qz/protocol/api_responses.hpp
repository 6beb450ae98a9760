#pragma once
// REST answers that belong to the service layer: the client configuration, sign-in and QR
// sign-in, voice join, bot creation and the error body.
//
// Each is read from the whole answer with json::from_bytes<T>(body): exactly one JSON value,
// whitespace around it and nothing else; a positional form with too many elements fails as
// trailing characters. ErrorBody is also read from decoded text with json::from_text. Written
// compactly with json::to_json for the web interface.

#include "qz/protocol/api_requests.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/models/identity.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::protocol::api {

// When a file transfer may go through the server relay.
enum class P2pRelay { auto_, always, off };
QZ_JSON_ENUM(P2pRelay, "auto", "always", "off");

// One STUN or TURN server.
struct IceServer {
    std::vector<std::string> urls;
    std::optional<std::string> username;
    std::optional<std::string> credential;

    bool operator==(const IceServer&) const = default;
};
QZ_JSON_RECORD(IceServer, "IceServer",
               QZ_FIELD(urls, "urls", required),
               QZ_FIELD(username, "username", optional),
               QZ_FIELD(credential, "credential", optional));

// GET /client-config.
struct ClientConfig {
    std::uint64_t max_upload_bytes = 0;
    std::vector<IceServer> ice_servers;
    P2pRelay p2p_relay = P2pRelay::auto_;
    std::uint32_t p2p_relay_max_mb = 0; // 0: no limit
    bool p2p_restart = false;           // carried, never acted on

    bool operator==(const ClientConfig&) const = default;
};
QZ_JSON_RECORD(ClientConfig, "ClientConfig",
               QZ_FIELD(max_upload_bytes, "max_upload_bytes", required),
               QZ_FIELD(ice_servers, "ice_servers", required),
               QZ_FIELD(p2p_relay, "p2p_relay", defaulted),
               QZ_FIELD(p2p_relay_max_mb, "p2p_relay_max_mb", defaulted),
               QZ_FIELD(p2p_restart, "p2p_restart", defaulted));

// The relay size limit in bytes, or none for no limit.
std::optional<std::uint64_t> relay_limit_bytes(const ClientConfig& config);

// POST /auth/login, and POST /auth/qr/poll once the sign-in is approved. Read only.
struct LoginResponse {
    std::string token;
    Me me;

    bool operator==(const LoginResponse&) const = default;
};
QZ_JSON_RECORD(LoginResponse, "LoginResponse",
               QZ_FIELD(token, "token", required),
               QZ_FIELD(me, "me", required));

// The QR poll's answer: null (whitespace around it allowed) while the sign-in awaits approval,
// else a LoginResponse. Read with json::from_bytes<QrPollResponse>(body).
using QrPollResponse = std::optional<LoginResponse>;

// POST /auth/qr/start.
struct QrLogin {
    std::string image; // usable directly as an image source
    std::string poll_key;
    std::string number; // shown beside the code; the phone shows the same

    bool operator==(const QrLogin&) const = default;
};
QZ_JSON_RECORD(QrLogin, "QrLogin",
               QZ_FIELD(image, "image", required),
               QZ_FIELD(poll_key, "poll_key", required),
               QZ_FIELD(number, "number", required));

// POST /channels/{id}/voice/join.
struct VoiceJoinResponse {
    std::string url;
    SecretText token; // the room's joining token
    bool mute_on_join = false;

    bool operator==(const VoiceJoinResponse&) const = default;
};
QZ_JSON_RECORD(VoiceJoinResponse, "VoiceJoinResponse",
               QZ_FIELD(url, "url", required),
               QZ_FIELD(token, "token", required),
               QZ_FIELD(mute_on_join, "mute_on_join", defaulted));

// POST /bots.
struct CreateBotResponse {
    User user;
    SecretText token; // the bot's access token

    bool operator==(const CreateBotResponse&) const = default;
};
QZ_JSON_RECORD(CreateBotResponse, "CreateBotResponse",
               QZ_FIELD(user, "user", required),
               QZ_FIELD(token, "token", required));

// The body of any error answer. Read only.
struct ErrorBody {
    std::string code;
    std::string message;

    bool operator==(const ErrorBody&) const = default;
};
QZ_JSON_RECORD(ErrorBody, "ErrorBody",
               QZ_FIELD(code, "code", required),
               QZ_FIELD(message, "message", required));

} // namespace qz::protocol::api
