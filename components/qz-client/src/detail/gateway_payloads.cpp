// The gateway's binary payloads: the gzip roster before "ready" and presence batches after it.
#include "qz/client/gateway.hpp"

#include <zlib.h>

#include <cstring>

namespace qz::client::gateway {

namespace {

constexpr std::size_t kRosterLimit = 64u * 1024 * 1024;
// The size of the stack buffer that each inflate round fills before its bytes are appended.
constexpr std::size_t kInflateChunk = 32u * 1024;

bool starts_with(std::span<const std::uint8_t> bytes, const char (&magic)[5]) {
    // The array type holds four characters plus the terminating zero, and only the four are
    // compared. Success also proves the payload has at least 4 bytes.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

// The content of the gzip member at the front of `in`; nothing on any error or beyond `limit`.
std::optional<std::string> gunzip(std::span<const std::uint8_t> in, std::size_t limit) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib accept only the gzip format, with its header and
    // checksum.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    // Frees zlib's state on every return below; it is declared only after a successful init.
    struct End {
        z_stream& zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT32_MAX));
    std::string out;
    unsigned char buf[kInflateChunk];
    for (;;) {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            return std::nullopt; // damaged, or the input ended inside the member
        std::size_t got = sizeof buf - zs.avail_out;
        // One byte past the limit is enough to know the content is too large.
        if (out.size() + got > limit)
            return std::nullopt;
        out.append(reinterpret_cast<const char*>(buf), got);
        // Reached only after zlib has verified the checksum and length at the end of the member.
        // Bytes behind the member are ignored.
        if (rc == Z_STREAM_END)
            return out;
        if (got == 0 && zs.avail_in == 0)
            return std::nullopt;
    }
}

} // namespace

// The layout is "QZR1", a 4-byte little-endian count n, n state bytes, then gzipped JSON. Count
// bytes 03 00 00 00 give n = 3, so the states are bytes 8 to 10 and the gzip data starts at 11.
std::optional<RosterParts> inflate_roster(std::span<const std::uint8_t> payload) {
    if (payload.size() < 8 || !starts_with(payload, "QZR1"))
        return std::nullopt;
    std::uint32_t n = static_cast<std::uint32_t>(payload[4]) | static_cast<std::uint32_t>(payload[5]) << 8 |
                      static_cast<std::uint32_t>(payload[6]) << 16 | static_cast<std::uint32_t>(payload[7]) << 24;
    // The size check above guarantees at least 8 bytes, so the subtraction cannot wrap. n may
    // equal the remainder, but the empty gzip part then fails in gunzip.
    if (n > payload.size() - 8)
        return std::nullopt;
    auto json = gunzip(payload.subspan(8 + n), kRosterLimit);
    if (!json)
        return std::nullopt;
    return RosterParts{{payload.begin() + 8, payload.begin() + 8 + n}, std::move(*json)};
}

std::optional<std::vector<qz::protocol::Member>> decode_roster(std::span<const std::uint8_t> payload) {
    auto parts = inflate_roster(payload);
    if (!parts)
        return std::nullopt;
    auto members = qz::protocol::json::from_bytes<std::vector<qz::protocol::Member>>(parts->json);
    // States and members are matched by position, so unequal counts make the whole roster
    // unusable.
    if (!members || members->size() != parts->states.size())
        return std::nullopt;
    for (std::size_t i = 0; i < members->size(); ++i) {
        auto state = parts->states[i];
        // 0 means offline, 1 online, and 2 online with auto_away set. Any other value rejects the
        // whole roster.
        if (state > 2)
            return std::nullopt;
        // The state bytes, not the JSON, say who is online.
        (*members)[i].online = state != 0;
        (*members)[i].auto_away = state == 2;
    }
    return std::move(*members);
}

std::optional<std::vector<std::pair<qz::protocol::Uuid, bool>>>
decode_presence(std::span<const std::uint8_t> payload) {
    namespace json = qz::protocol::json;
    if (!starts_with(payload, "QZP1"))
        return std::nullopt;
    // The magic check proved that 4 bytes exist, so the remaining length cannot go below zero.
    std::string_view text(reinterpret_cast<const char*>(payload.data()) + 4, payload.size() - 4);
    auto value = json::from_bytes<json::Value>(text);
    if (!value || !value->is_array())
        return std::nullopt;
    std::vector<std::pair<qz::protocol::Uuid, bool>> pairs;
    pairs.reserve(value->as_array().size());
    for (const auto& p : value->as_array()) {
        // Each entry must be a two-element array of a string and a boolean. The size is tested
        // before the elements are indexed, and one bad entry discards the whole batch.
        if (!p.is_array() || p.as_array().size() != 2 || !p.as_array()[0].is_string() ||
            p.as_array()[1].kind() != json::Value::Kind::boolean)
            return std::nullopt;
        auto id = qz::protocol::parse_uuid(p.as_array()[0].as_string());
        if (!id)
            return std::nullopt;
        pairs.emplace_back(*id, p.as_array()[1].as_bool());
    }
    return pairs;
}

} // namespace qz::client::gateway
