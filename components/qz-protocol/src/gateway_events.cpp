// The server event envelope: {"t": tag, "d": payload} in either key order, or [tag, payload].
#include "qz/protocol/gateway_events.hpp"

#include <array>
#include <optional>
#include <utility>

namespace qz::protocol::gateway {

using json::Origin;
using json::Reader;
using json::Status;
using json::Value;
namespace msg = json::msg;

namespace {

using Variant = ServerEvent::Variant;
constexpr std::size_t kKinds = std::variant_size_v<Variant>;
constexpr std::string_view kEnvelope = "adjacently tagged enum ServerEvent";
constexpr std::string_view kVariantIdentifier = "variant identifier";
constexpr std::string_view kTagKey = "t";
constexpr std::string_view kContentKey = "d";
constexpr auto kTags = qz_json_enum(json::Tag<EventKind>{}).names;
constexpr std::size_t kEnvelopeSize = 2; // the array form: tag, payload

// An event kind's number, its tag's place in kTags and its alternative's index in the variant must
// be the same number. The operations table and tag() rely on this; a misplaced alternative would
// read a payload into the wrong type.
static_assert(kTags.size() == kKinds, "one tag per event kind");
static_assert(
    []<std::size_t... I>(std::index_sequence<I...>) {
        return ((static_cast<std::size_t>(std::variant_alternative_t<I, Variant>::kKind) == I) &&
                ...);
    }(std::make_index_sequence<kKinds>{}),
    "alternatives in tag order");

// The three payload kinds: a record or list of another family, the event's own fields (an
// object only), or none (null).
template <class E>
concept Carrier = requires(E& e) {
    e.payload;
};
template <class E>
concept Fields = json::JsonRecord<E>;

// Carrier is tested first, so an event with a payload member is read through that member even if
// it is also a record.
template <class E> Status read_content(Reader& r, E& e) {
    if constexpr (Carrier<E>) {
        return json::read(r, e.payload);
    } else if constexpr (Fields<E>) {
        if (r.peek() != '{')
            return unexpected(r.invalid_type(E::kExpected));
        return json::read(r, e);
    } else {
        // A unit kind accepts only null; one character picks the path and read_null deals with the
        // rest of the word.
        if (r.peek() == 'n')
            return r.read_null();
        return unexpected(r.invalid_type(E::kExpected));
    }
}

// The same three cases for a payload already held as a value. The origin is passed down to the
// nested reads.
template <class E> Status read_content(const Value& v, Origin o, E& e) {
    if constexpr (Carrier<E>) {
        return json::read(v, o, e.payload);
    } else if constexpr (Fields<E>) {
        if (!v.is_object())
            return json::fail(msg::invalid_type(json::describe(v), E::kExpected));
        return json::read(v, o, e);
    } else {
        if (v.is_null())
            return {};
        return json::fail(msg::invalid_type(json::describe(v), E::kExpected));
    }
}

// Per kind: its payload read from the text or from a held value into a fresh alternative.
struct KindOps {
    Status (*from_text)(Reader&, Variant&);
    Status (*from_value)(const Value&, Origin, Variant&);
    // True for a kind with neither a payload nor fields, the only sort that may leave "d" out.
    bool unit;
};

// Builds the table row for alternative I. emplace destroys the event held before, so after a
// failed read out may hold a default or partly filled event of the new kind.
template <std::size_t I> constexpr KindOps ops_at() {
    using E = std::variant_alternative_t<I, Variant>;
    return {[](Reader& r, Variant& out) { return read_content(r, out.template emplace<I>()); },
            [](const Value& v, Origin o, Variant& out) {
                return read_content(v, o, out.template emplace<I>());
            },
            !Carrier<E> && !Fields<E>};
}

// One row per alternative, built at compile time, so a kind known only at run time reaches its
// typed reader by an array lookup.
constexpr auto kOps = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<KindOps, kKinds>{ops_at<I>()...};
}
(std::make_index_sequence<kKinds>{});

const KindOps& ops(EventKind k) {
    return kOps[static_cast<std::size_t>(k)];
}

// A unit kind without "d" reads as if "d" were null.
Status read_absent_content(EventKind k, Variant& out) {
    if (!ops(k).unit)
        return json::fail(msg::missing_field(kContentKey));
    // Reading a null value, instead of just returning success, also puts the right alternative
    // into out.
    return ops(k).from_value(Value(), Origin::captured, out);
}

// Takes the members in one pass. When "t" comes first, the payload is read straight from the text
// into its type. When "d" comes first, it is captured as a value and converted once the tag is
// known.
Status read_object(Reader& r, ServerEvent& out) {
    if (auto s = r.begin_object(); !s)
        return s;
    std::optional<EventKind> kind;
    bool have_content = false;
    Value held; // the payload while its tag is not known yet
    bool first = true;
    for (;;) {
        std::string_view key;
        auto more = r.next_key(first, key);
        if (!more)
            return unexpected(std::move(more.error()));
        if (!*more)
            break;
        const bool is_tag = key == kTagKey;
        // Unknown members are ignored, but their values must still be consumed to reach the next
        // key.
        if (!is_tag && key != kContentKey) {
            if (auto s = r.colon(); !s)
                return s;
            if (auto s = r.skip_value(); !s)
                return s;
            continue;
        }
        // Checked before the value is read, so a repeated "t" or "d" fails even when it holds the
        // same value as the first.
        if (is_tag ? kind.has_value() : have_content)
            return unexpected(r.error(msg::duplicate_field(is_tag ? kTagKey : kContentKey)));
        if (auto s = r.colon(); !s)
            return s;
        if (is_tag) {
            EventKind k{};
            if (auto s = json::read(r, k); !s)
                return s;
            kind = k;
            // The payload came first and waits in held; now its type is known.
            if (have_content) {
                // The conversion works on the held value and never sees the reader, so its status
                // passes through r.fix before it is returned.
                if (auto s = r.fix(ops(k).from_value(held, Origin::captured, out.value)); !s)
                    return s;
                held = Value();
            }
        } else {
            have_content = true;
            // Without a tag there is no type to read into, so the payload is kept as a general
            // value.
            auto s = kind ? ops(*kind).from_text(r, out.value) : r.capture(held);
            if (!s)
                return s;
        }
    }
    if (auto s = r.end_object(); !s)
        return s;
    // Reported only after the object has been closed, and ahead of a missing "d": an empty object
    // is told that "t" is missing.
    if (!kind)
        return unexpected(r.error(msg::missing_field(kTagKey)));
    if (!have_content)
        return r.fix(read_absent_content(*kind, out.value));
    return {};
}

// [tag, payload]; a third element: trailing characters.
Status read_array(Reader& r, ServerEvent& out) {
    // Set by element 0 and used by element 1. The array form needs the tag first, so no payload
    // has to be held here.
    EventKind kind{};
    return detail::read_tuple(r, kEnvelopeSize, kEnvelope, [&](std::size_t i) -> Status {
        if (i > 0)
            return ops(kind).from_text(r, out.value);
        if (r.peek() != '"')
            return unexpected(r.invalid_type(kVariantIdentifier));
        return json::read(r, kind);
    });
}

} // namespace

// The first character picks the envelope form; anything but an object or an array is a type error.
Status qz_json_read(Reader& r, ServerEvent& out) {
    const int c = r.peek();
    if (c == '{')
        return read_object(r, out);
    if (c == '[')
        return read_array(r, out);
    return unexpected(r.invalid_type(kEnvelope));
}

// Events arrive only as frame text; nothing holds a whole event in memory to read it again.
Status qz_json_read(const Value&, Origin, ServerEvent&) {
    return json::fail("a server event is read only from frame text");
}

// Writes the tag first, so read_object can decode the payload without capturing it. A unit kind
// gets no "d" at all, which read_absent_content accepts on the way back.
void qz_json_write(std::string& out, const ServerEvent& ev) {
    out.append("{\"t\":");
    json::write(out, ev.kind());
    std::visit(
        [&out](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (Carrier<E>) {
                out.append(",\"d\":");
                json::write(out, e.payload);
            } else if constexpr (Fields<E>) {
                out.append(",\"d\":");
                json::write(out, e);
            }
        },
        ev.value);
    out.push_back('}');
}

// Indexing by alternative is right only because tags and alternatives share one order, as asserted
// above.
std::string_view ServerEvent::tag() const noexcept {
    return kTags[value.index()];
}

// Read in place: a frame is decoded straight into the returned value, without building and
// moving a default snapshot first.
Result<ServerEvent, json::Error> read_server_event(std::string_view text) {
    // The result needs some event to start with; this one is replaced as soon as a payload is
    // read, and an error is returned in place of the whole result.
    Result<ServerEvent, json::Error> got{ServerEvent{ServerEvent::HeartbeatAck{}}};
    Reader r(text);
    if (auto s = qz_json_read(r, *got); !s)
        return unexpected(std::move(s.error()));
    // A complete event is not enough: the reader must also accept what follows it before the event
    // is returned.
    if (auto s = r.finish(); !s)
        return unexpected(std::move(s.error()));
    return got;
}

std::string write_server_event(const ServerEvent& ev) {
    return json::to_json(ev);
}

} // namespace qz::protocol::gateway
