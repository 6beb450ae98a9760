#pragma once
// The small values that gateway records carry: device kinds, direct-call states, notification
// and transfer-refusal reasons, and the maps keyed by an id (devices per user, receipts per
// conversation, unread replies per thread). Read and written through the JSON record engine.

#include "qz/protocol/json/record.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace qz::protocol::gateway {

// The kind of client a user is connected through; "unknown" is an ordinary name, never a
// fallback for names outside the list.
enum class ClientDevice { desktop, web, mobile, unknown };
QZ_JSON_ENUM(ClientDevice, "desktop", "web", "mobile", "unknown");

enum class DmCallStatus { ringing, accepted, declined, ended };
QZ_JSON_ENUM(DmCallStatus, "ringing", "accepted", "declined", "ended");

// Why the server asks for a native notification.
enum class NotifyReason { dm, mention, channel, thread };
QZ_JSON_ENUM(NotifyReason, "dm", "mention", "channel", "thread");

// Why the owner of a shared file declines a transfer request.
enum class RejectReason { offline, unavailable, forbidden, busy, no_connection };
QZ_JSON_ENUM(RejectReason, "offline", "unavailable", "forbidden", "busy", "no_connection");

// A JSON object keyed by UUID text. One entry per id: a key that comes again (in any spelling
// of the same UUID) replaces the earlier value. Written in id order.
template <class V> struct UuidMap : std::map<Uuid, V> { using std::map<Uuid, V>::map; };

using DeviceList = std::vector<ClientDevice>; // document order, repeats kept
using DeviceMap = UuidMap<DeviceList>;        // user id -> the devices the user is connected with

// The unread replies of one thread: its channel and their number, a two-element JSON array.
struct ThreadBadge {
    Uuid channel_id;
    std::uint32_t unread = 0;

    bool operator==(const ThreadBadge&) const = default;
};

namespace detail {
json::Status uuid_key(std::string_view key, Uuid& out);
inline constexpr std::string_view kMap = "a map";

// An array of exactly n elements at the reader ('[' next): read(i) reads element i; fewer fail
// as an invalid length expecting `expected`, a further element as trailing characters.
template <class F>
json::Status read_tuple(json::Reader& r, std::size_t n, std::string_view expected, F&& read) {
    if (auto s = r.begin_array(); !s)
        return s;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        auto more = r.next_element(first);
        if (!more)
            return unexpected(std::move(more.error()));
        if (!*more) {
            if (auto s = r.end_array(); !s)
                return s;
            return unexpected(r.error(json::msg::invalid_length(i, expected)));
        }
        if (auto s = read(i); !s)
            return s;
    }
    return r.end_array();
}
} // namespace detail

template <class V> json::Status qz_json_read(json::Reader& r, UuidMap<V>& out) {
    if (r.peek() != '{')
        return unexpected(r.invalid_type(detail::kMap));
    out.clear();
    return r.read_object([&](std::string_view key) -> json::Status {
        Uuid id;
        if (auto s = r.fix(detail::uuid_key(key, id)); !s)
            return s;
        if (auto s = r.colon(); !s)
            return s;
        V value{};
        if (auto s = json::read(r, value); !s)
            return s;
        out.insert_or_assign(id, std::move(value));
        return {};
    });
}

template <class V>
json::Status qz_json_read(const json::Value& v, json::Origin o, UuidMap<V>& out) {
    if (!v.is_object())
        return json::fail(json::msg::invalid_type(json::describe(v), detail::kMap));
    out.clear();
    for (const auto& m : v.as_object()) {
        Uuid id;
        if (auto s = detail::uuid_key(m.key, id); !s)
            return s;
        V value{};
        if (auto s = json::read(m.value, o, value); !s)
            return s;
        out.insert_or_assign(id, std::move(value));
    }
    return {};
}

template <class V> void qz_json_write(std::string& out, const UuidMap<V>& map) {
    out.push_back('{');
    bool first = true;
    for (const auto& [id, value] : map) {
        if (!first)
            out.push_back(',');
        first = false;
        json::write(out, id);
        out.push_back(':');
        json::write(out, value);
    }
    out.push_back('}');
}

json::Status qz_json_read(json::Reader& r, ThreadBadge& out);
json::Status qz_json_read(const json::Value& v, json::Origin o, ThreadBadge& out);
void qz_json_write(std::string& out, const ThreadBadge& v);

} // namespace qz::protocol::gateway
