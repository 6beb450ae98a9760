/*
 * Converts the shared files to and from one JSON object, with offer ids as keys and files as
 * values. Both directions return either a complete result or the first error, never a partial one.
 */
#include "qz/client/p2p/p2p_offers.hpp"

namespace qz::client::p2p {

namespace json = protocol::json;

namespace {

// What a map is called when the file holds something else.
constexpr std::string_view kMap = "a map";

} // namespace

Result<Offers, json::Error> read_offers(std::string_view text) {
    json::Reader r(text);
    // Checked first so that another kind of value is reported as a wrong type, with `kMap` as what
    // was expected.
    if (r.peek() != '{')
        return unexpected(r.invalid_type(kMap));
    Offers offers;
    auto entry = [&](std::string_view key) -> json::Status {
        auto id = protocol::parse_uuid(key);
        if (!id)
            return unexpected(r.error("UUID parsing failed: " + id.error()));
        if (auto s = r.colon(); !s)
            return s;
        SharedFile file;
        if (auto s = json::read(r, file); !s)
            return s;
        // When an id occurs twice, the later entry wins.
        offers.insert_or_assign(*id, std::move(file));
        return {};
    };
    if (auto s = r.read_object(entry); !s)
        return unexpected(std::move(s.error()));
    if (auto s = r.finish(); !s)
        return unexpected(std::move(s.error()));
    return offers;
}

Result<std::string, json::Error> write_offers(const OfferList& offers) {
    // Checked whole before anything is written, so a failure leaves no partial text behind.
    for (const auto& [id, file] : offers)
        if (auto s = json::check_writable(file); !s)
            return unexpected(std::move(s.error()));
    std::string out;
    out.push_back('{');
    for (const auto& [id, file] : offers) {
        // A length of 1 means only the brace is there, so the first entry gets no comma; an empty
        // list gives `{}`.
        if (out.size() > 1)
            out.push_back(',');
        json::write(out, id);
        out.push_back(':');
        json::write(out, file);
    }
    out.push_back('}');
    return out;
}

} // namespace qz::client::p2p
