/*
 * Builds the JSON frames the client sends and turns server events into JSON text and back. An
 * event travels as an object with a string "t" and an optional "d": write_event leaves "d" out
 * when it is null and read_event gives null when it is absent, so the two agree. Input that
 * read_event cannot use comes back as error text.
 */
#include "qz/client/gateway_records.hpp"

#include "qz/protocol/json/record.hpp"

namespace qz::client::gateway {

namespace json = qz::protocol::json;

ClientFrame ClientFrame::heartbeat() { return {json::Value(json::Object{{"op", json::Value("heartbeat")}})}; }

ClientFrame ClientFrame::typing(const qz::protocol::Uuid& channel_id) {
    return {json::Value(json::Object{{"op", json::Value("typing")},
                                     {"channel_id", json::Value(qz::protocol::to_string(channel_id))}})};
}

std::string write_event(const ServerEvent& e) {
    json::Object o{{"t", json::Value(e.t)}};
    if (!e.d.is_null())
        o.push_back({"d", e.d});
    std::string out;
    json::write_value(out, json::Value(std::move(o)));
    return out;
}

std::string write_frame(const ClientFrame& f) {
    std::string out;
    json::write_value(out, f.body);
    return out;
}

qz::Result<ServerEvent, std::string> read_event(std::string_view text) {
    auto v = json::from_text<json::Value>(text);
    if (!v)
        return qz::unexpected(v.error().to_string());
    if (!v->is_object())
        return qz::unexpected(std::string("invalid type: ") + json::describe(*v) + ", expected adjacently tagged enum ServerEvent");
    const json::Value* t = v->find("t");
    // A "t" of another type gives the same error as an absent one. Any string is accepted, known
    // or not, and further keys are ignored.
    if (t == nullptr || !t->is_string())
        return qz::unexpected(std::string("missing field `t`"));
    const json::Value* d = v->find("d");
    return ServerEvent{t->as_string(), d != nullptr ? *d : json::Value(nullptr)};
}

void replace_members(ServerEvent& ready, const std::vector<qz::protocol::Member>& members) {
    if (!ready.d.is_object())
        return;
    // The members go through JSON text and back to become a Value. If that parse fails, or the
    // object has no "members" key, the event keeps what it had; the key is not added.
    auto list = json::from_text<json::Value>(json::to_json(members));
    for (auto& m : ready.d.as_object())
        if (m.key == "members" && list)
            m.value = std::move(*list);
}

ServerEvent presence_update(const qz::protocol::Uuid& user_id, bool online, bool auto_away) {
    return {"presence_update", json::Value(json::Object{{"user_id", json::Value(qz::protocol::to_string(user_id))},
                                                         {"online", json::Value(online)},
                                                         {"auto_away", json::Value(auto_away)}})};
}

} // namespace qz::client::gateway
