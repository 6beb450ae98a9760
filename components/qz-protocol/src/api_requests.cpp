/*
 * Reads and writes a secret string as a plain JSON string, with type errors that name the kind of
 * a wrong value but never its content.
 */
#include "qz/protocol/api_requests.hpp"

namespace qz::protocol::api {

namespace {

// The kind of a value without its content, for errors that must not echo a secret.
std::string_view kind_of(const json::Value& v) {
    using Kind = json::Value::Kind;
    switch (v.kind()) {
    case Kind::null:
        return "null";
    case Kind::boolean:
        return "boolean";
    case Kind::u64:
    case Kind::i64:
        return "integer";
    case Kind::f64:
        return "floating point";
    case Kind::string:
        return "string";
    case Kind::array:
        return "sequence";
    case Kind::object:
        return "map";
    }
    return "value";
}

} // namespace

json::Status qz_json_read(json::Reader& r, SecretText& out) {
    if (r.peek() == '"')
        return r.read_string(out.value);
    // The wrong value is read whole first, so a failure inside it is returned as itself. Otherwise
    // only its kind goes into the message: 12345 is reported as "integer".
    json::Value v;
    if (auto s = r.capture(v); !s)
        return s;
    return unexpected(r.error(json::msg::invalid_type(kind_of(v), json::expect::kString)));
}

json::Status qz_json_read(const json::Value& v, json::Origin, SecretText& out) {
    // On failure the earlier content of out stays as it was.
    if (!v.is_string())
        return json::fail(json::msg::invalid_type(kind_of(v), json::expect::kString));
    out.value = v.as_string();
    return {};
}

void qz_json_write(std::string& out, const SecretText& v) { json::write_string(out, v.value); }

} // namespace qz::protocol::api
