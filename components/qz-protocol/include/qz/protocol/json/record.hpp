#pragma once
// The record engine: one declarative table per record drives reading from JSON text, bytes,
// captured values and parsed documents, and the compact writer.
//
// ---------------------------------------------------------------------------------------------
// Guide for record authors
// ---------------------------------------------------------------------------------------------
// 1. A record: a plain struct in a public header, then one table in the same namespace as the
//    struct (the table is found by argument-dependent lookup), fields in declaration order:
//
//        struct ProbeRecord {
//            std::string name;
//            std::uint32_t count = 0;
//            std::optional<Uuid> ref;
//            bool enabled = true;            // the default of a defaulted field is the struct's
//        };                                  // member initializer
//        QZ_JSON_RECORD(ProbeRecord, "ProbeRecord",      // "struct ProbeRecord", "... with 4 elements"
//            QZ_FIELD(name, "name", required),
//            QZ_FIELD(count, "count", required),
//            QZ_FIELD(ref, "ref", optional),
//            QZ_FIELD(enabled, "enabled", defaulted));
//
//    Rules: required, defaulted (absent: the member initializer), optional (std::optional; absent
//    or null: none; the array form must hold it), optional_default_none (the same, and the array
//    form may end before it). A field left out of the written object when absent:
//    QZ_FIELD(retention, "retention", optional_default_none, omit_when_absent).
//    The table must stand in the struct's own namespace; member initializers of nested record
//    members must be that record's own defaults (reads start from a default-constructed value).
//    Names other than "struct X" (variants of tagged enums): QZ_JSON_RECORD_AS(Poll,
//    "struct variant ChatTool::Poll", fields...).
//    Field types: bool, integers (u8..u64, i8..i64), std::string, Uuid, DateTime, Date,
//    std::optional<X>, std::vector<X>, json::Value (any JSON kept whole), records, enums,
//    tagged enums and custom codecs; with local_values.hpp also std::filesystem::path and
//    json::SystemTime, whose writing can fail (see check_writable below).
//
// 2. An enumeration without data: enumerators 0..n-1 in order, one name each.
//        enum class ButtonStyle { default_, primary, danger };
//        QZ_JSON_ENUM(ButtonStyle, "default", "primary", "danger");
//    Read from a string or {"name":null} (captured values also {"name":{}}), written as a string.
//
// 3. An internally tagged enum over a std::variant of records (tag key anywhere in the object,
//    or first in the array form; the other entries captured and read as the variant's record):
//        using ChatTool = std::variant<Poll, Ladder>;
//        QZ_JSON_INTERNALLY_TAGGED(ChatTool, "ChatTool", "kind", "poll", "ladder");
//    Written as {"kind":"poll",<the record's fields>}.
//
// 4. A custom codec (a two-shape reader, an adjacently tagged event, ...): declare in the type's
//    namespace
//        Status qz_json_read(Reader& r, T& out);                 // text and bytes
//        Status qz_json_read(const Value& v, Origin o, T& out);  // captured / parsed
//        void qz_json_write(std::string& out, const T& v);
//    and build them from Reader's primitives (peek, read_str, read_object(f(key)),
//    read_array(f()), the finer begin_object/next_key/colon/end_object and begin_array/
//    next_element/end_array, skip_value, capture, invalid_type), from json::read/json::write
//    of the member types, and msg:: for the message texts. A value that
//    must be read before its type is known is captured (r.capture(v)) and read later with
//    json::read(v, Origin::captured, x); pass the result through r.fix(...) so that a message
//    without a position gets the reader's current one. write_fields(out, record, first) writes a
//    record's fields without braces, for writers that put a tag before them. A miniature of an
//    adjacently tagged envelope ({"t":...,"d":...}, payload before or after its tag) stands in
//    tests/json_record_test.cpp.
//
// 5. Entry points every type gets:
//        from_bytes<T>(bytes)        whole input (a response body), UTF-8 checked
//        from_text<T>(text)          whole input (a frame)
//        json::read(reader, out)     at the reader, inside a larger document
//        from_captured<T>(value), from_parsed<T>(value or document)
//        read_arg<T>(args, command, key)   a command argument, error text already wrapped;
//                                          read_arg<std::optional<T>>: absent or null is none
//        json::write(out, v), to_json(v)
//        check_writable(v), to_json_checked(v)   for values that may have no JSON form
//                                                (paths, system times: local_values.hpp)
//    Lists are std::vector<T> through the same calls.
//
// 6. Testing: one table of cases per behaviour, each input tried through from_text, from_bytes,
//    from_captured (capture first with from_text<Value>) and from_parsed (Document::parse), the
//    written form compared byte for byte (tests/json_record_test.cpp shows the pattern). The
//    probe registers a type with RecordRegistrar<T> (tools/probe/records.hpp); shell checks then
//    run `qz-probe record T bytes|text|captured` and `qz-probe arg T command key`.
//    Such tables are run by check_cases<T> of tests/support/record_cases.hpp (its top says how).
// ---------------------------------------------------------------------------------------------

#include "qz/protocol/json/codec.hpp"

#include <array>
#include <cstring>
#include <tuple>
#include <utility>
#include <variant>

namespace qz::protocol::json {

enum class ReadRule : std::uint8_t { required, defaulted, optional, optional_default_none };

struct Rule {
    ReadRule read = ReadRule::required;
    bool omit_when_absent = false;
};
constexpr Rule operator|(Rule a, Rule b) {
    return {a.read, a.omit_when_absent || b.omit_when_absent};
}

namespace rules {
inline constexpr Rule required{ReadRule::required};
inline constexpr Rule defaulted{ReadRule::defaulted};
inline constexpr Rule optional{ReadRule::optional};
inline constexpr Rule optional_default_none{ReadRule::optional_default_none};
inline constexpr Rule omit_when_absent{ReadRule::required, true};
} // namespace rules

template <class T, class M> struct FieldDef {
    std::string_view key;
    M T::*member;
    Rule rule;
};

template <class T, class M>
constexpr FieldDef<T, M> field(std::string_view key, M T::*member, Rule rule) {
    return {key, member, rule};
}

template <class T, class... F> struct RecordTable {
    std::string_view expecting; // "struct User"
    std::tuple<F...> fields;
};

template <class T, class... F> constexpr RecordTable<T, F...> record(std::string_view expecting,
                                                                    F... fields) {
    return {expecting, {fields...}};
}

template <class E, std::size_t N> struct EnumTable {
    std::array<std::string_view, N> names;
};

template <class E, class... S> constexpr auto enum_names(S... names) {
    return EnumTable<E, sizeof...(S)>{{std::string_view(names)...}};
}

template <class V, std::size_t N> struct TaggedTable {
    std::string_view expecting; // "internally tagged enum ChatTool"
    std::string_view tag;       // "kind"
    std::array<std::string_view, N> names;
};

template <class V, class... S>
constexpr auto internally_tagged(std::string_view expecting, std::string_view tag, S... names) {
    return TaggedTable<V, sizeof...(S)>{expecting, tag, {std::string_view(names)...}};
}

#define QZ_JSON_RECORD_AS(Type, Expecting, ...)                                                    \
    [[maybe_unused]] constexpr auto qz_json_record(::qz::protocol::json::Tag<Type>) {             \
        using Self = Type;                                                                         \
        return ::qz::protocol::json::record<Self>(Expecting, __VA_ARGS__);                         \
    }                                                                                              \
    static_assert(true)
#define QZ_JSON_RECORD(Type, Name, ...) QZ_JSON_RECORD_AS(Type, "struct " Name, __VA_ARGS__)
// QZ_FIELD(member, "key", rule) or QZ_FIELD(member, "key", rule, omit_when_absent); the rule
// names are taken from json::rules whatever is in scope.
#define QZ_FIELD(member, key, ...)                                                                 \
    ::qz::protocol::json::field(key, &Self::member, QZ_JSON_RULE_PICK_(__VA_ARGS__, QZ_JSON_RULE2_, \
                                                                       QZ_JSON_RULE1_)(__VA_ARGS__))
#define QZ_JSON_RULE_PICK_(a, b, pick, ...) pick
#define QZ_JSON_RULE1_(a) ::qz::protocol::json::rules::a
#define QZ_JSON_RULE2_(a, b) (::qz::protocol::json::rules::a | ::qz::protocol::json::rules::b)
#define QZ_JSON_ENUM(Type, ...)                                                                    \
    [[maybe_unused]] constexpr auto qz_json_enum(::qz::protocol::json::Tag<Type>) {               \
        return ::qz::protocol::json::enum_names<Type>(__VA_ARGS__);                                \
    }                                                                                              \
    static_assert(true)
#define QZ_JSON_INTERNALLY_TAGGED(Type, Name, TagKey, ...)                                         \
    [[maybe_unused]] constexpr auto qz_json_tagged(::qz::protocol::json::Tag<Type>) {             \
        return ::qz::protocol::json::internally_tagged<Type>("internally tagged enum " Name,       \
                                                             TagKey, __VA_ARGS__);                 \
    }                                                                                              \
    static_assert(true)

template <class T>
concept JsonTagged = requires { qz_json_tagged(Tag<T>{}); };

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class X> struct IsOptional<std::optional<X>> : std::true_type {};

// Index of key in names, or names.size(); length first, then bytes.
template <std::size_t N>
std::size_t match_name(const std::array<std::string_view, N>& names, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i].size() == key.size() && std::memcmp(names[i].data(), key.data(), key.size()) == 0)
            return i;
    return N;
}

// The same, trying `hint` first: writers put fields in table order, so the key after field i
// is most often field i + 1.
template <std::size_t N>
std::size_t match_name(const std::array<std::string_view, N>& names, std::string_view key,
                       std::size_t hint) {
    if (hint < N && names[hint].size() == key.size() &&
        std::memcmp(names[hint].data(), key.data(), key.size()) == 0)
        return hint;
    return match_name(names, key);
}

template <class T> struct RecordCodec {
    static constexpr auto table = qz_json_record(Tag<T>{});
    static constexpr std::size_t N = std::tuple_size_v<decltype(table.fields)>;

    template <std::size_t I> using Member =
        std::remove_reference_t<decltype(std::declval<T&>().*(std::get<I>(table.fields).member))>;

    static constexpr auto keys = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<std::string_view, N>{std::get<I>(table.fields).key...};
    }(std::make_index_sequence<N>{});
    static constexpr auto rules = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Rule, N>{std::get<I>(table.fields).rule...};
    }(std::make_index_sequence<N>{});

    static constexpr bool valid = []<std::size_t... I>(std::index_sequence<I...>) {
        return ((!((rules[I].read == ReadRule::optional ||
                    rules[I].read == ReadRule::optional_default_none ||
                    rules[I].omit_when_absent) &&
                   !IsOptional<Member<I>>::value)) &&
                ...);
    }(std::make_index_sequence<N>{});
    static_assert(valid, "optional rules and omit_when_absent need a std::optional member");

    static constexpr bool may_end_before(std::size_t i) {
        return rules[i].read == ReadRule::defaulted ||
               rules[i].read == ReadRule::optional_default_none;
    }

    template <std::size_t I> static Status read_text_at(Reader& r, T& out) {
        constexpr auto member = std::get<I>(table.fields).member;
        return json::read(r, out.*member);
    }
    template <std::size_t I> static Status read_value_at(const Value& v, Origin o, T& out) {
        constexpr auto member = std::get<I>(table.fields).member;
        return json::read(v, o, out.*member);
    }
    using TextFn = Status (*)(Reader&, T&);
    using ValueFn = Status (*)(const Value&, Origin, T&);
    static constexpr auto text_fns = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<TextFn, N>{&read_text_at<I>...};
    }(std::make_index_sequence<N>{});
    static constexpr auto value_fns = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<ValueFn, N>{&read_value_at<I>...};
    }(std::make_index_sequence<N>{});

    static Status settle(const bool* seen) {
        for (std::size_t i = 0; i < N; ++i)
            if (!seen[i] && rules[i].read == ReadRule::required)
                return fail(msg::missing_field(keys[i]));
        return {};
    }

    static Status read(Reader& r, T& out) {
        const int c = r.peek();
        if (c == '{') {
            bool seen[N + 1] = {};
            std::size_t hint = 0;
            auto member = [&](std::string_view key) -> Status {
                const std::size_t i = match_name(keys, key, hint);
                hint = i + 1;
                if (i < N && seen[i])
                    return unexpected(r.error(msg::duplicate_field(keys[i])));
                if (auto s = r.colon(); !s)
                    return s;
                if (i == N)
                    return r.skip_value();
                seen[i] = true;
                return text_fns[i](r, out);
            };
            if (auto s = r.read_object(member); !s)
                return s;
            return r.fix(settle(seen));
        }
        if (c == '[') {
            if (auto s = r.begin_array(); !s)
                return s;
            bool first = true;
            for (std::size_t i = 0; i < N; ++i) {
                auto more = r.next_element(first);
                if (!more)
                    return unexpected(std::move(more.error()));
                if (*more) {
                    if (auto s = text_fns[i](r, out); !s)
                        return s;
                } else if (!may_end_before(i)) {
                    if (auto s = r.end_array(); !s)
                        return s;
                    return unexpected(
                        r.error(msg::invalid_length(i, msg::with_elements(table.expecting, N))));
                }
            }
            return r.end_array();
        }
        return unexpected(r.invalid_type(table.expecting));
    }

    static Status read(const Value& v, Origin o, T& out) {
        if (v.is_object()) {
            bool seen[N + 1] = {};
            std::size_t hint = 0;
            for (const auto& m : v.as_object()) {
                const std::size_t i = match_name(keys, m.key, hint);
                hint = i + 1;
                if (i == N)
                    continue;
                if (seen[i])
                    return fail(msg::duplicate_field(keys[i]));
                seen[i] = true;
                if (auto s = value_fns[i](m.value, o, out); !s)
                    return s;
            }
            return settle(seen);
        }
        if (v.is_array()) {
            const auto& items = v.as_array();
            for (std::size_t i = 0; i < N; ++i) {
                if (i < items.size()) {
                    if (auto s = value_fns[i](items[i], o, out); !s)
                        return s;
                } else if (!may_end_before(i)) {
                    return fail(msg::invalid_length(i, msg::with_elements(table.expecting, N)));
                }
            }
            if (items.size() > N)
                return fail(msg::invalid_length(items.size(), o == Origin::captured
                                                                  ? msg::elements_in_sequence(N)
                                                                  : "fewer elements in array"));
            return {};
        }
        return fail(msg::invalid_type(describe(v), table.expecting));
    }

    // ,"key": for field I, built once; the comma is left out for the first field written.
    template <std::size_t I> static constexpr auto prefix = [] {
        constexpr std::string_view key = std::get<I>(table.fields).key;
        std::array<char, key.size() + 4> p{};
        p[0] = ',';
        p[1] = '"';
        for (std::size_t k = 0; k < key.size(); ++k)
            p[k + 2] = key[k];
        p[key.size() + 2] = '"';
        p[key.size() + 3] = ':';
        return p;
    }();

    // The prefix with a fixed value behind it (null, true, false): written in one piece.
    template <std::size_t I, std::size_t L>
    static constexpr auto with_literal(const char (&literal)[L]) {
        constexpr auto& p = prefix<I>;
        std::array<char, p.size() + L - 1> out{};
        for (std::size_t k = 0; k < p.size(); ++k)
            out[k] = p[k];
        for (std::size_t k = 0; k + 1 < L; ++k)
            out[p.size() + k] = literal[k];
        return out;
    }
    template <std::size_t I> static constexpr auto prefix_null = with_literal<I>("null");
    template <std::size_t I> static constexpr auto prefix_true = with_literal<I>("true");
    template <std::size_t I> static constexpr auto prefix_false = with_literal<I>("false");

    template <std::size_t N2>
    static void append_prefixed(std::string& out, const std::array<char, N2>& piece, bool& first) {
        const std::size_t skip = first ? 1 : 0;
        out.append(piece.data() + skip, piece.size() - skip);
        first = false;
    }

    template <std::size_t I> static void write_at(std::string& out, const T& v, bool& first) {
        constexpr auto& f = std::get<I>(table.fields);
        const auto& m = v.*(f.member);
        if constexpr (f.rule.omit_when_absent) {
            if (!m)
                return;
        }
        using M = std::remove_cvref_t<decltype(m)>;
        if constexpr (std::is_same_v<M, bool>) {
            if (m)
                append_prefixed(out, prefix_true<I>, first);
            else
                append_prefixed(out, prefix_false<I>, first);
            return;
        } else if constexpr (IsOptional<M>::value) {
            if (!m) {
                append_prefixed(out, prefix_null<I>, first);
                return;
            }
        }
        append_prefixed(out, prefix<I>, first);
        json::write(out, m);
    }

    // The fields alone; `first` false when something precedes them in the object.
    static void write_fields(std::string& out, const T& v, bool first) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (write_at<I>(out, v, first), ...);
        }(std::make_index_sequence<N>{});
    }

    static void write(std::string& out, const T& v) {
        out.push_back('{');
        write_fields(out, v, true);
        out.push_back('}');
    }
};

template <class E> struct EnumCodec {
    static constexpr auto table = qz_json_enum(Tag<E>{});
    static constexpr std::size_t N = table.names.size();

    static Error unknown(std::string_view text) {
        return Error{msg::unknown_variant(text, table.names.data(), N)};
    }

    static Status take(std::string_view name, E& out) {
        const std::size_t i = match_name(table.names, name);
        if (i == N)
            return unexpected(unknown(name));
        out = static_cast<E>(i);
        return {};
    }

    // A string, or an object with one key naming the value and null as its value.
    static Status read(Reader& r, E& out) {
        int c = r.peek();
        if (c == '"') {
            std::string_view name;
            if (auto s = r.read_str(name); !s)
                return s;
            return r.fix(take(name, out));
        }
        if (c == '{') {
            if (auto s = r.begin_object(); !s)
                return s;
            c = r.peek();
            if (c != '"') {
                if (c == '}')
                    return unexpected(r.peek_error("expected value"));
                if (c == Reader::kEnd)
                    return unexpected(r.peek_error("EOF while parsing an object"));
                return unexpected(r.peek_error("key must be a string"));
            }
            std::string_view name;
            if (auto s = r.read_str(name); !s)
                return s;
            if (auto s = r.fix(take(name, out)); !s)
                return s;
            if (auto s = r.colon(); !s)
                return s;
            if (r.peek() != 'n')
                return unexpected(r.invalid_type(expect::kUnit));
            if (auto s = r.read_null(); !s)
                return s;
            c = r.peek();
            if (c == '}') {
                r.bump();
                r.leave();
                return {};
            }
            if (c == Reader::kEnd)
                return unexpected(r.peek_error("EOF while parsing an object"));
            return unexpected(r.error("expected value"));
        }
        if (c == Reader::kEnd)
            return unexpected(r.peek_error("EOF while parsing a value"));
        return unexpected(r.peek_error("expected value"));
    }

    static Status read(const Value& v, Origin o, E& out) {
        if (v.is_string())
            return take(v.as_string(), out);
        if (v.is_object()) {
            const auto& members = v.as_object();
            if (members.size() != 1)
                return fail(msg::invalid_value("map", "map with a single key"));
            if (auto s = take(members[0].key, out); !s)
                return s;
            const Value& unit = members[0].value;
            if (unit.is_null() ||
                (o == Origin::captured && unit.is_object() && unit.as_object().empty()))
                return {};
            return fail(msg::invalid_type(describe(unit), expect::kUnit));
        }
        return fail(msg::invalid_type(describe(v), "string or map"));
    }

    static void write(std::string& out, E v) {
        const auto i = static_cast<std::size_t>(v);
        write_string(out, i < N ? table.names[i] : std::string_view());
    }
};

// The tag and the other entries of an internally tagged value, collected.
struct TagCollection {
    std::size_t variant = 0;
    Value rest; // an object (the other keys, in order) or an array (the elements after the tag)
};

template <class V> struct TaggedCodec {
    static constexpr auto table = qz_json_tagged(Tag<V>{});
    static constexpr std::size_t N = table.names.size();
    static_assert(N == std::variant_size_v<V>, "one name per alternative");

    template <class Alt> static constexpr bool tag_is_no_field() {
        for (auto k : RecordCodec<Alt>::keys)
            if (k == table.tag)
                return false;
        return true;
    }
    static constexpr bool tag_free = []<std::size_t... I>(std::index_sequence<I...>) {
        return (tag_is_no_field<std::variant_alternative_t<I, V>>() && ...);
    }(std::make_index_sequence<N>{});
    static_assert(tag_free, "the tag key may not be a field of a variant");

    static Status tag_from_text(Reader& r, std::size_t& variant) {
        if (r.peek() != '"')
            return unexpected(r.invalid_type("variant identifier"));
        std::string_view name;
        if (auto s = r.read_str(name); !s)
            return s;
        variant = match_name(table.names, name);
        if (variant == N)
            return unexpected(r.error(msg::unknown_variant(name, table.names.data(), N)));
        return {};
    }

    static Status tag_from_value(const Value& v, std::size_t& variant) {
        if (v.is_string()) {
            variant = match_name(table.names, v.as_string());
            if (variant == N)
                return fail(msg::unknown_variant(v.as_string(), table.names.data(), N));
            return {};
        }
        if (v.kind() == Value::Kind::u64) {
            if (v.as_u64() >= N) {
                std::string what = "variant index 0 <= i < ";
                write_integer(what, N);
                return fail(msg::invalid_value(msg::integer(v.as_u64()), what));
            }
            variant = static_cast<std::size_t>(v.as_u64());
            return {};
        }
        return fail(msg::invalid_type(describe(v), "variant identifier"));
    }

    static Result<TagCollection, Error> collect(Reader& r) {
        TagCollection got;
        const int c = r.peek();
        if (c == '{') {
            Object rest;
            bool have = false;
            auto member = [&](std::string_view key) -> Status {
                if (key == table.tag) {
                    if (have)
                        return unexpected(r.error(msg::duplicate_field(table.tag)));
                    have = true;
                    if (auto s = r.colon(); !s)
                        return s;
                    return tag_from_text(r, got.variant);
                }
                rest.push_back(Member{std::string(key), Value()});
                if (auto s = r.colon(); !s)
                    return s;
                return r.capture(rest.back().value);
            };
            if (auto s = r.read_object(member); !s)
                return unexpected(std::move(s.error()));
            if (!have)
                return unexpected(r.error(msg::missing_field(table.tag)));
            got.rest = Value(std::move(rest));
            return got;
        }
        if (c == '[') {
            Array rest;
            bool have = false;
            auto element = [&]() -> Status {
                if (have)
                    return r.capture(rest.emplace_back());
                have = true;
                return tag_from_text(r, got.variant);
            };
            if (auto s = r.read_array(element); !s)
                return unexpected(std::move(s.error()));
            if (!have)
                return unexpected(r.error(msg::missing_field(table.tag)));
            got.rest = Value(std::move(rest));
            return got;
        }
        return unexpected(r.invalid_type(table.expecting));
    }

    // From memory an object is read in place: its tag key is no field of any variant, so the
    // variant's reader skips it. Only an array's tail is copied.
    static Status read_from(const Value& v, V& out) {
        std::size_t variant = 0;
        if (v.is_object()) {
            bool have = false;
            for (const auto& m : v.as_object()) {
                if (m.key != table.tag)
                    continue;
                if (have)
                    return fail(msg::duplicate_field(table.tag));
                have = true;
                if (auto s = tag_from_value(m.value, variant); !s)
                    return s;
            }
            if (!have)
                return fail(msg::missing_field(table.tag));
            return read_variant(variant, v, out);
        }
        if (v.is_array()) {
            const auto& items = v.as_array();
            if (items.empty())
                return fail(msg::missing_field(table.tag));
            if (auto s = tag_from_value(items[0], variant); !s)
                return s;
            return read_variant(variant, Value(Array(items.begin() + 1, items.end())), out);
        }
        return fail(msg::invalid_type(describe(v), table.expecting));
    }

    // The variant's fields are always read by the captured-value rules.
    static Status read_variant(std::size_t variant, const Value& rest, V& out) {
        Status result;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((variant == I ? (void)(result = json::read(rest, Origin::captured,
                                                        out.template emplace<I>()))
                           : void()),
             ...);
        }(std::make_index_sequence<N>{});
        return result;
    }

    static Status read(Reader& r, V& out) {
        auto got = collect(r);
        if (!got)
            return unexpected(std::move(got.error()));
        return r.fix(read_variant(got->variant, got->rest, out));
    }
    static Status read(const Value& v, Origin, V& out) { return read_from(v, out); }
    static void write(std::string& out, const V& v) {
        out.append("{\"");
        out.append(table.tag);
        out.append("\":", 2);
        write_string(out, table.names[v.index()]);
        std::visit(
            [&](const auto& alt) {
                RecordCodec<std::decay_t<decltype(alt)>>::write_fields(out, alt, false);
            },
            v);
        out.push_back('}');
    }
};

std::string arg_error(std::string_view command, std::string_view key, std::string_view inner);
std::string missing_arg(std::string_view command, std::string_view key);

} // namespace detail

template <class T>
    requires JsonTagged<T>
struct Codec<T> : detail::TaggedCodec<T> {};

// A record's fields without the braces, for hand-written writers that put something before
// them; `first` is false when something precedes them in the object.
template <class T>
    requires JsonRecord<T>
void write_fields(std::string& out, const T& v, bool first) {
    detail::RecordCodec<T>::write_fields(out, v, first);
}

// ---- Entry points ----

// One value as the whole input: JSON text (a gateway frame) or bytes (a response body); only
// whitespace may follow. Strings are checked to be UTF-8 on both.
template <class T> Result<T, Error> from_text(std::string_view text) {
    Reader r(text);
    T out{};
    if (auto s = json::read(r, out); !s)
        return unexpected(std::move(s.error()));
    if (auto s = r.finish(); !s)
        return unexpected(std::move(s.error()));
    return out;
}
template <class T> Result<T, Error> from_bytes(std::string_view bytes) {
    return from_text<T>(bytes);
}

// From a value captured by an enclosing reader; errors carry no position.
template <class T> Result<T, Error> from_captured(const Value& v) {
    T out{};
    if (auto s = json::read(v, Origin::captured, out); !s)
        return unexpected(std::move(s.error()));
    return out;
}

// From a parsed document's value (command arguments); errors carry no position.
template <class T> Result<T, Error> from_parsed(const Value& v) {
    T out{};
    if (auto s = json::read(v, Origin::parsed, out); !s)
        return unexpected(std::move(s.error()));
    return out;
}
template <class T> Result<T, Error> from_parsed(const Document& d) {
    return from_parsed<T>(d.root());
}

// A command argument: the value under key in the argument object. Absent: "command {cmd}
// missing required key {key}" (none for std::optional); every failure wrapped as
// "invalid args `{key}` for command `{cmd}`: {inner}".
template <class T>
Result<T, std::string> read_arg(const Document& args, std::string_view command,
                                std::string_view key) {
    const Value* v = args.find(key);
    if (!v) {
        if constexpr (detail::IsOptional<T>::value)
            return T{};
        else
            return unexpected(detail::arg_error(command, key, detail::missing_arg(command, key)));
    }
    T out{};
    if (auto s = json::read(*v, Origin::parsed, out); !s)
        return unexpected(detail::arg_error(command, key, s.error().to_string()));
    return out;
}

template <class T> std::string to_json(const T& v) {
    std::string out;
    json::write(out, v);
    return out;
}

// ---- Checked writing ----

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class X, class A> struct IsVector<std::vector<X, A>> : std::true_type {};
} // namespace detail

// Whether v has a JSON form. Writers never fail; the few codecs whose values may have none
// (local_values.hpp) say so through a static check(), which this reaches through records,
// optionals, lists and tagged variants. The first failing value, in written order, answers.
template <class T> Status check_writable(const T& v) {
    if constexpr (requires { { Codec<T>::check(v) } -> std::same_as<Status>; }) {
        return Codec<T>::check(v);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (v)
            return json::check_writable(*v);
        return {};
    } else if constexpr (detail::IsVector<T>::value) {
        for (const auto& x : v)
            if (auto s = json::check_writable(x); !s)
                return s;
        return {};
    } else if constexpr (JsonRecord<T>) {
        using C = detail::RecordCodec<T>;
        Status result;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((result = json::check_writable(v.*(std::get<I>(C::table.fields).member)))
                       .has_value() &&
                   ...);
        }(std::make_index_sequence<C::N>{});
        return result;
    } else if constexpr (JsonTagged<T>) {
        return std::visit([](const auto& alt) { return json::check_writable(alt); }, v);
    } else {
        return {};
    }
}

// The compact text of v, or the check's error and no text.
template <class T> Result<std::string, Error> to_json_checked(const T& v) {
    if (auto s = json::check_writable(v); !s)
        return unexpected(std::move(s.error()));
    return to_json(v);
}

} // namespace qz::protocol::json
