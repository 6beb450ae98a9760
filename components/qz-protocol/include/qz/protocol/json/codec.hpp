#pragma once
// How each type is read and written: Codec<T> with three static functions,
//   static Status read(Reader&, T&);                 // JSON text or bytes, at the reader
//   static Status read(const Value&, Origin, T&);    // captured value or parsed document
//   static void write(std::string&, const T&);       // compact JSON appended
// Built in: bool, the integer types, std::string, std::optional, std::vector, Uuid, DateTime,
// Date, Value; paths and system times in local_values.hpp. Records and enumerations get theirs
// from QZ_JSON_RECORD / QZ_JSON_ENUM (see record.hpp); any other type from three functions
// found by argument-dependent lookup:
//   Status qz_json_read(Reader&, T&);
//   Status qz_json_read(const Value&, Origin, T&);
//   void qz_json_write(std::string&, const T&);

#include "qz/protocol/datetime.hpp"
#include "qz/protocol/json/error.hpp"
#include "qz/protocol/json/reader.hpp"
#include "qz/protocol/json/value.hpp"
#include "qz/protocol/json/writer.hpp"
#include "qz/protocol/uuid.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qz::protocol::json {

template <class T> struct Tag {};

// Room reserved ahead for a list whose length is known (captured value, parsed document).
inline constexpr std::size_t kMaxReserveBytes = std::size_t{1} << 20;

template <class T> struct Codec;

template <class T> Status read(Reader& r, T& out) { return Codec<T>::read(r, out); }
template <class T> Status read(const Value& v, Origin o, T& out) { return Codec<T>::read(v, o, out); }
template <class T> void write(std::string& out, const T& v) { Codec<T>::write(out, v); }

namespace detail {
template <class T> struct RecordCodec;
template <class T> struct EnumCodec;
} // namespace detail

template <class T>
concept JsonRecord = requires { qz_json_record(Tag<T>{}); };
template <class T>
concept JsonEnum = requires { qz_json_enum(Tag<T>{}); };
template <class T>
concept JsonCustom = requires(Reader& r, const Value& v, Origin o, T& t, std::string& s) {
    { qz_json_read(r, t) } -> std::same_as<Status>;
    { qz_json_read(v, o, t) } -> std::same_as<Status>;
    qz_json_write(s, static_cast<const T&>(t));
};

// Records, enumerations and custom codecs.
template <class T> struct Codec {
    static Status read(Reader& r, T& out) {
        if constexpr (JsonRecord<T>)
            return detail::RecordCodec<T>::read(r, out);
        else if constexpr (JsonEnum<T>)
            return detail::EnumCodec<T>::read(r, out);
        else {
            static_assert(JsonCustom<T>, "no JSON codec: declare QZ_JSON_RECORD, QZ_JSON_ENUM or "
                                         "qz_json_read/qz_json_write for this type");
            return qz_json_read(r, out);
        }
    }
    static Status read(const Value& v, Origin o, T& out) {
        if constexpr (JsonRecord<T>)
            return detail::RecordCodec<T>::read(v, o, out);
        else if constexpr (JsonEnum<T>)
            return detail::EnumCodec<T>::read(v, o, out);
        else
            return qz_json_read(v, o, out);
    }
    static void write(std::string& out, const T& v) {
        if constexpr (JsonRecord<T>)
            detail::RecordCodec<T>::write(out, v);
        else if constexpr (JsonEnum<T>)
            detail::EnumCodec<T>::write(out, v);
        else
            qz_json_write(out, v);
    }
};

// The expectation texts of the scalar types.
namespace expect {
inline constexpr std::string_view kString = "a string";
inline constexpr std::string_view kBoolean = "a boolean";
inline constexpr std::string_view kSequence = "a sequence";
inline constexpr std::string_view kUuid = "a formatted UUID string";
inline constexpr std::string_view kDateTime = "an RFC 3339 formatted date and time string";
inline constexpr std::string_view kDate = "a formatted date string";
inline constexpr std::string_view kUnit = "unit";
} // namespace expect

template <> struct Codec<bool> {
    static Status read(Reader& r, bool& out) {
        const int c = r.peek();
        if (c == 't' || c == 'f')
            return r.read_bool(out);
        return unexpected(r.invalid_type(expect::kBoolean));
    }
    static Status read(const Value& v, Origin, bool& out) {
        if (v.kind() != Value::Kind::boolean)
            return fail(msg::invalid_type(describe(v), expect::kBoolean));
        out = v.as_bool();
        return {};
    }
    static void write(std::string& out, bool v) { write_bool(out, v); }
};

namespace detail {
template <class I> constexpr std::string_view integer_name() {
    constexpr bool s = std::is_signed_v<I>;
    switch (sizeof(I)) {
    case 1:
        return s ? "i8" : "u8";
    case 2:
        return s ? "i16" : "u16";
    case 4:
        return s ? "i32" : "u32";
    default:
        return s ? "i64" : "u64";
    }
}

// An integer field from a number as found; the error has no position yet.
template <class I> Status integer_from(const Number& n, I& out) {
    constexpr auto name = integer_name<I>();
    switch (n.kind) {
    case Number::Kind::u64:
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            return fail(msg::invalid_value(msg::integer(n.u), name));
        out = static_cast<I>(n.u);
        return {};
    case Number::Kind::i64:
        if constexpr (std::is_signed_v<I>) {
            if (n.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
                out = static_cast<I>(n.i);
                return {};
            }
        }
        return fail(msg::invalid_value(msg::integer(n.i), name));
    case Number::Kind::f64:
        break;
    }
    return fail(msg::invalid_type(msg::floating(n.f), name));
}
} // namespace detail

template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
struct Codec<I> {
    static Status read(Reader& r, I& out) {
        const int c = r.peek();
        if (c == '-' || (c >= '0' && c <= '9')) {
            Number n;
            if (auto s = r.read_number(n); !s)
                return s;
            return r.fix(detail::integer_from(n, out));
        }
        return unexpected(r.invalid_type(detail::integer_name<I>()));
    }
    static Status read(const Value& v, Origin, I& out) {
        Number n;
        switch (v.kind()) {
        case Value::Kind::u64:
            n.kind = Number::Kind::u64;
            n.u = v.as_u64();
            break;
        case Value::Kind::i64:
            n.kind = Number::Kind::i64;
            n.i = v.as_i64();
            break;
        case Value::Kind::f64:
            n.kind = Number::Kind::f64;
            n.f = v.as_f64();
            break;
        default:
            return fail(msg::invalid_type(describe(v), detail::integer_name<I>()));
        }
        return detail::integer_from(n, out);
    }
    static void write(std::string& out, I v) { write_integer(out, v); }
};

template <> struct Codec<std::string> {
    static Status read(Reader& r, std::string& out) {
        if (r.peek() == '"')
            return r.read_string(out);
        return unexpected(r.invalid_type(expect::kString));
    }
    static Status read(const Value& v, Origin, std::string& out) {
        if (!v.is_string())
            return fail(msg::invalid_type(describe(v), expect::kString));
        out = v.as_string();
        return {};
    }
    static void write(std::string& out, const std::string& v) { write_string(out, v); }
};

// null is none; anything else is read as X.
template <class X> struct Codec<std::optional<X>> {
    static Status read(Reader& r, std::optional<X>& out) {
        if (r.peek() == 'n') {
            out.reset();
            return r.read_null();
        }
        return json::read(r, out.emplace());
    }
    static Status read(const Value& v, Origin o, std::optional<X>& out) {
        if (v.is_null()) {
            out.reset();
            return {};
        }
        return json::read(v, o, out.emplace());
    }
    static void write(std::string& out, const std::optional<X>& v) {
        if (v)
            json::write(out, *v);
        else
            write_null(out);
    }
};

// A JSON array, elements in order; the first element that fails ends the read.
template <class X> struct Codec<std::vector<X>> {
    static Status read(Reader& r, std::vector<X>& out) {
        if (r.peek() != '[')
            return unexpected(r.invalid_type(expect::kSequence));
        out.clear();
        return r.read_array([&] { return json::read(r, out.emplace_back()); });
    }
    static Status read(const Value& v, Origin o, std::vector<X>& out) {
        if (!v.is_array())
            return fail(msg::invalid_type(describe(v), expect::kSequence));
        const auto& items = v.as_array();
        out.clear();
        out.reserve(std::min(items.size(), std::max<std::size_t>(1, kMaxReserveBytes / sizeof(X))));
        for (const auto& item : items)
            if (auto s = json::read(item, o, out.emplace_back()); !s)
                return s;
        return {};
    }
    static void write(std::string& out, const std::vector<X>& v) {
        out.push_back('[');
        const std::size_t start = out.size();
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            json::write(out, v[i]);
            if (i == 0 && v.size() > 2)
                reserve_like_first(out, out.size() - start, v.size());
        }
        out.push_back(']');
    }

private:
    // Room for the rest of a long list judged by its first element, so the buffer grows once
    // instead of doubling through it; bounded where one element says little about the others.
    static void reserve_like_first(std::string& out, std::size_t first, std::size_t count) {
        const std::size_t rest = std::min((first + 1) * (count - 1), kMaxReserveBytes * 16);
        out.reserve(out.size() + rest + rest / 8);
    }
};

namespace detail {
// A scalar carried as a JSON string and parsed by `parse` (error: its reason text, turned into
// the message by `message`).
template <class T, auto Parse, auto Message, const std::string_view* Expect> struct TextScalar {
    static Status take(std::string_view text, T& out) {
        auto v = Parse(text);
        if (!v)
            return fail(Message(v.error()));
        out = *v;
        return {};
    }
    static Status read(Reader& r, T& out) {
        if (r.peek() != '"')
            return unexpected(r.invalid_type(*Expect));
        std::string_view text;
        if (auto s = r.read_str(text); !s)
            return s;
        return r.fix(take(text, out));
    }
    static Status read(const Value& v, Origin, T& out) {
        if (!v.is_string())
            return fail(msg::invalid_type(describe(v), *Expect));
        return take(v.as_string(), out);
    }
};
inline std::string uuid_message(const std::string& reason) { return "UUID parsing failed: " + reason; }
inline std::string plain_message(const std::string& reason) { return reason; }
} // namespace detail

template <>
struct Codec<Uuid>
    : detail::TextScalar<Uuid, &parse_uuid, &detail::uuid_message, &expect::kUuid> {
    static void write(std::string& out, const Uuid& v) {
        out.push_back('"');
        append_uuid(out, v);
        out.push_back('"');
    }
};

template <>
struct Codec<DateTime> : detail::TextScalar<DateTime, &parse_datetime, &detail::plain_message,
                                            &expect::kDateTime> {
    static void write(std::string& out, const DateTime& v) {
        out.push_back('"');
        append_datetime(out, v);
        out.push_back('"');
    }
};

template <>
struct Codec<Date>
    : detail::TextScalar<Date, &parse_date, &detail::plain_message, &expect::kDate> {
    static void write(std::string& out, const Date& v) {
        out.push_back('"');
        append_date(out, v);
        out.push_back('"');
    }
};

// Any JSON value, kept whole (captured from text, copied from memory).
template <> struct Codec<Value> {
    static Status read(Reader& r, Value& out) { return r.capture(out); }
    static Status read(const Value& v, Origin, Value& out) {
        out = v;
        return {};
    }
    static void write(std::string& out, const Value& v) { write_value(out, v); }
};

} // namespace qz::protocol::json
