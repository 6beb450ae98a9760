// Id keys and thread badges of the gateway's maps.
#include "qz/protocol/gateway_enums.hpp"

namespace qz::protocol::gateway {

namespace {
constexpr std::string_view kPair = "a tuple of size 2";
constexpr std::size_t kPairSize = 2;
} // namespace

// A bad key leaves out unchanged and fails with the parser's reason behind the prefix.
json::Status detail::uuid_key(std::string_view key, Uuid& out) {
    auto id = parse_uuid(key);
    if (!id)
        return json::fail("UUID parsing failed: " + id.error());
    out = *id;
    return {};
}

json::Status qz_json_read(json::Reader& r, ThreadBadge& out) {
    if (r.peek() != '[')
        return unexpected(r.invalid_type(kPair));
    // The callback reads by position: element 0 is the channel id, element 1 the unread value.
    return detail::read_tuple(r, kPairSize, kPair, [&](std::size_t i) {
        return i == 0 ? json::read(r, out.channel_id) : json::read(r, out.unread);
    });
}

json::Status qz_json_read(const json::Value& v, json::Origin o, ThreadBadge& out) {
    if (!v.is_array())
        return json::fail(json::msg::invalid_type(json::describe(v), kPair));
    const auto& items = v.as_array();
    // Too few elements fail before anything is read. Too many fail only after both elements have
    // been read, so in a list of three a bad channel id is reported ahead of the length.
    if (items.size() < kPairSize)
        return json::fail(json::msg::invalid_length(items.size(), kPair));
    if (auto s = json::read(items[0], o, out.channel_id); !s)
        return s;
    if (auto s = json::read(items[1], o, out.unread); !s)
        return s;
    // The wording depends on where the value came from; by now out is already filled, although the
    // read fails.
    if (items.size() > kPairSize)
        return json::fail(json::msg::invalid_length(
            items.size(), o == json::Origin::captured ? json::msg::elements_in_sequence(kPairSize)
                                                      : "fewer elements in array"));
    return {};
}

// The element order must match the two readers above, which go by position alone.
void qz_json_write(std::string& out, const ThreadBadge& v) {
    out.push_back('[');
    json::write(out, v.channel_id);
    out.push_back(',');
    json::write(out, v.unread);
    out.push_back(']');
}

} // namespace qz::protocol::gateway
