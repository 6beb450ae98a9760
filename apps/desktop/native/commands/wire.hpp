#pragma once
// The wire of the command bridge and of the headless door: one compact JSON object a line.
//
//   in:  {"id":N,"invoke":name,"args":{…}}            ("args" absent = {})
//        {"id":N,"invoke":name,"bytes":"<Base64>","headers":{…}}
//   out: {"id":N,"ok":value}  {"id":N,"err":value}  {"id":N,"blob":"<url>"}  {"id":N,"bytes":"…"}
//        {"event":name,"payload":value}  {"channel":K,"message":value}
//
// Keys are written in exactly these orders.

#include "commands/frame.hpp"
#include "qz/protocol/json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qz::desktop::wire {

// A call beyond this is dropped unread: no page sends one, and parsing it would hold memory
// many times its size.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

// A line as a JSON document; the error is the reason it cannot be one (too long, no JSON).
qz::Result<protocol::json::Document, std::string> parse_line(std::string_view line);

struct CallLine {
    std::uint64_t id = 0;
    std::string invoke;
    std::variant<protocol::json::Document, commands::RawBody> payload;
};
// A call with an id that is malformed otherwise: answered {"id":N,"err":"invalid call: …"}.
struct CallError {
    std::uint64_t id = 0;
    std::string reason;
};
// No object, or no unsigned "id": nobody to answer.
struct BadLine {
    std::string reason;
};
using Decoded = std::variant<CallLine, CallError, BadLine>;

Decoded decode_call(const protocol::json::Document& line);

std::string encode_answer(std::uint64_t id, const commands::Answer& a); // raw: the door's form
std::string encode_bytes(std::uint64_t id, std::span<const std::uint8_t> bytes);
std::string encode_blob(std::uint64_t id, std::string_view url);
std::string encode_event(std::string_view name, std::string_view payload_json);
std::string encode_channel(std::string_view id_json, std::string_view message_json);
// The door's answer to a line it cannot take: {"id":null,"err":"bad line: <reason>"}.
std::string encode_bad_line(std::string_view reason);

} // namespace qz::desktop::wire
