/*
 * Turns JSON text into a normalised tree and writes a tree back out as text. Document::parse fills
 * a Value through Reader, and the Document constructor then sorts the members of each object by
 * key and keeps one entry per key. write_value recurses through a tree and appends to the caller's
 * string in the order it finds, so sorted output depends on the value having passed through a
 * Document.
 */
#include "qz/protocol/json/reader.hpp"
#include "qz/protocol/json/value.hpp"
#include "qz/protocol/json/writer.hpp"

#include <algorithm>

namespace qz::protocol::json {

// Linear search that gives null both for a missing key and for a value that is not an object. The
// pointer leads into this value, so it must not outlive the member. Among repeated keys the first
// one matches here, while normalise keeps the last.
const Value* Value::find(std::string_view key) const {
    if (!is_object())
        return nullptr;
    for (const auto& m : as_object())
        if (m.key == key)
            return &m.value;
    return nullptr;
}

bool Value::operator==(const Value& other) const { return v_ == other.v_; }

std::string describe(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::null:
        return "null";
    case Value::Kind::boolean:
        return msg::boolean(v.as_bool());
    case Value::Kind::u64:
        return msg::integer(v.as_u64());
    case Value::Kind::i64:
        return msg::integer(v.as_i64());
    case Value::Kind::f64:
        return msg::floating(v.as_f64());
    case Value::Kind::string:
        return msg::string(v.as_string());
    case Value::Kind::array:
        return "sequence";
    case Value::Kind::object:
        break;
    }
    return "map";
}

void write_value(std::string& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::null:
        write_null(out);
        return;
    case Value::Kind::boolean:
        write_bool(out, v.as_bool());
        return;
    case Value::Kind::u64:
        write_integer(out, v.as_u64());
        return;
    case Value::Kind::i64:
        write_integer(out, v.as_i64());
        return;
    case Value::Kind::f64: {
        // The search for a point must start where this number starts, since earlier output may
        // hold one. A whole number such as 3.0 comes from write_double as "3" and ends up as
        // "3.0", which keeps it apart from an integer.
        const std::size_t at = out.size();
        write_double(out, v.as_f64());
        if (out.find('.', at) == std::string::npos)
            out.append(".0");
        return;
    }
    case Value::Kind::string:
        write_string(out, v.as_string());
        return;
    case Value::Kind::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& item : v.as_array()) {
            if (!first)
                out.push_back(',');
            first = false;
            write_value(out, item);
        }
        out.push_back(']');
        return;
    }
    case Value::Kind::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& m : v.as_object()) {
            if (!first)
                out.push_back(',');
            first = false;
            write_string(out, m.key);
            out.push_back(':');
            write_value(out, m.value);
        }
        out.push_back('}');
        return;
    }
    }
}

namespace {

// Stable, and in place: objects are small, and most arrive sorted already.
void sort_members(Object& members) {
    const auto less = [](const Member& a, const Member& b) { return a.key < b.key; };
    if (std::is_sorted(members.begin(), members.end(), less))
        return;
    if (members.size() > 32) {
        std::stable_sort(members.begin(), members.end(), less);
        return;
    }
    for (std::size_t i = 1; i < members.size(); ++i) {
        if (!less(members[i], members[i - 1]))
            continue;
        // Insertion step: with keys b, d, a, the entry a is lifted out, d and b each move up one
        // place, and a lands at index 0. The strict comparison stops at an equal key, which keeps
        // repeats in input order.
        Member m = std::move(members[i]);
        std::size_t j = i;
        for (; j > 0 && less(m, members[j - 1]); --j)
            members[j] = std::move(members[j - 1]);
        members[j] = std::move(m);
    }
}

// Sorted by key, one entry per key: the last one given wins. Depth is bounded by the reader.
void normalise(Value& v) {
    if (v.is_array()) {
        for (auto& item : v.as_array())
            normalise(item);
        return;
    }
    if (!v.is_object())
        return;
    auto& members = v.as_object();
    sort_members(members);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Repeats are neighbours after the stable sort, so overwriting leaves the last value
        // given. Keys a, a, b with values 1, 2, 3 become a=2, b=3 with kept at 2, and the tail is
        // erased.
        if (kept > 0 && members[kept - 1].key == members[i].key) {
            members[kept - 1].value = std::move(members[i].value);
        } else {
            // Skips moving an entry onto itself, which could lose its contents.
            if (kept != i)
                members[kept] = std::move(members[i]);
            ++kept;
        }
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
    // Runs after the erase, so values that were replaced are not walked.
    for (auto& m : members)
        normalise(m.value);
}

} // namespace

Document::Document(Value root) : root_(std::move(root)) { normalise(root_); }

Result<Document, Error> Document::parse(std::string_view text) {
    Reader r(text);
    Value v;
    if (auto s = r.capture(v); !s)
        return unexpected(std::move(s.error()));
    if (auto s = r.finish(); !s)
        return unexpected(std::move(s.error()));
    return Document(std::move(v));
}

} // namespace qz::protocol::json
