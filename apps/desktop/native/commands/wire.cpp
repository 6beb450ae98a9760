/*
 * Turns incoming lines into calls, and answers, events and channel messages into outgoing lines.
 * parse_line gives the document that decode_call sorts into a call, an error that can be answered
 * by its id, or a line without a usable id. The encoders join their text by hand: plain strings
 * are escaped, while JSON handed in goes out as it is.
 */
#include "commands/wire.hpp"
#include "base64.hpp"
#include "qz/protocol/json/writer.hpp"

namespace qz::desktop::wire {

namespace json = protocol::json;

qz::Result<json::Document, std::string> parse_line(std::string_view line) {
    // A line of exactly 67,108,864 bytes still passes.
    if (line.size() > kMaxLineBytes)
        return qz::unexpected(std::string("call larger than 64 MiB"));
    auto doc = json::Document::parse(line);
    if (!doc)
        return qz::unexpected(doc.error().to_string());
    return std::move(*doc);
}

Decoded decode_call(const json::Document& line) {
    const auto& root = line.root();
    if (!root.is_object())
        return BadLine{"not an object"};
    const json::Value* id = root.find("id");
    // Checked before the other keys, so every later error can carry the id. An id of "7" or -1
    // makes a bad line.
    if (!id || id->kind() != json::Value::Kind::u64)
        return BadLine{"no unsigned id"};
    CallLine call;
    call.id = id->as_u64();
    const json::Value* invoke = root.find("invoke");
    if (!invoke || !invoke->is_string())
        return CallError{call.id, "invoke must be a string"};
    call.invoke = invoke->as_string();
    const json::Value* args = root.find("args");
    const json::Value* bytes = root.find("bytes");
    if (args && bytes)
        return CallError{call.id, "both args and bytes"};
    // Headers are looked at only beside bytes; next to args they are ignored.
    if (bytes) {
        if (!bytes->is_string())
            return CallError{call.id, "bytes must be a Base64 string"};
        auto decoded = base64::decode(bytes->as_string());
        if (!decoded)
            return CallError{call.id, "bytes is not valid Base64"};
        commands::RawBody body{std::move(*decoded), {}};
        if (const json::Value* headers = root.find("headers")) {
            if (!headers->is_object())
                return CallError{call.id, "headers must be an object of strings"};
            for (const auto& m : headers->as_object()) {
                if (!m.value.is_string())
                    return CallError{call.id, "headers must be an object of strings"};
                body.headers.emplace_back(m.key, m.value.as_string());
            }
        }
        call.payload = std::move(body);
    } else {
        call.payload = args ? json::Document(*args) : json::Document(json::Value(json::Object{}));
    }
    return call;
}

namespace {

// Leaves the object open: id 7 with key "ok" gives {"id":7,"ok": and the caller adds the value and
// the closing brace. The key is not escaped, so it must be plain text.
void open_id(std::string& out, std::uint64_t id, std::string_view key) {
    out += "{\"id\":";
    json::write_integer(out, id);
    out += ",\"";
    out += key;
    out += "\":";
}

} // namespace

std::string encode_answer(std::uint64_t id, const commands::Answer& a) {
    if (a.kind == commands::Answer::Kind::bytes)
        return encode_bytes(id, a.bytes);
    std::string out;
    open_id(out, id, a.kind == commands::Answer::Kind::ok ? "ok" : "err");
    // Inserted unchecked, so it must be one complete JSON value without line breaks.
    out += a.json;
    out += '}';
    return out;
}

std::string encode_bytes(std::uint64_t id, std::span<const std::uint8_t> bytes) {
    std::string out;
    open_id(out, id, "bytes");
    // Plain quotes are enough, as the Base64 alphabet has no character that JSON escapes.
    out += '"';
    out += base64::encode(bytes);
    out += "\"}";
    return out;
}

std::string encode_blob(std::uint64_t id, std::string_view url) {
    std::string out;
    open_id(out, id, "blob");
    json::write_string(out, url);
    out += '}';
    return out;
}

std::string encode_event(std::string_view name, std::string_view payload_json) {
    std::string out = "{\"event\":";
    json::write_string(out, name);
    out += ",\"payload\":";
    out += payload_json;
    out += '}';
    return out;
}

// Both arguments are already JSON: a text id must arrive with its quotes.
std::string encode_channel(std::string_view id_json, std::string_view message_json) {
    std::string out = "{\"channel\":";
    out += id_json;
    out += ",\"message\":";
    out += message_json;
    out += '}';
    return out;
}

std::string encode_bad_line(std::string_view reason) {
    std::string out = "{\"id\":null,\"err\":";
    json::write_string(out, "bad line: " + std::string(reason));
    out += '}';
    return out;
}

} // namespace qz::desktop::wire
