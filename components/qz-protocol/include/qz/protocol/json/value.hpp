#pragma once
// In-memory JSON values.
//
// A captured value is what an enclosing reader keeps when it must read a value before it knows
// its type (a gateway payload that precedes its tag, the fields of an internally tagged value):
// object members keep their order and their duplicates, integers keep the kind they were found
// as (u64 when non-negative, i64 when negative, f64 for fractions, exponents and integers beyond
// 64 bits). A parsed document (command arguments) holds the same values with every object's keys
// sorted and one entry per key, the last one given winning.

#include "qz/protocol/json/error.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qz::protocol::json {

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

// Where a value read from memory came from; the two differ in a few messages and forms.
enum class Origin : std::uint8_t { captured, parsed };

class Value {
public:
    enum class Kind : std::uint8_t { null, boolean, u64, i64, f64, string, array, object };

    // Defined below, where Member is complete.
    Value();
    Value(std::nullptr_t);
    Value(bool b);
    Value(std::uint64_t u);
    Value(std::int64_t i);
    Value(double f);
    Value(std::string s);
    Value(const char* s);
    Value(Array a);
    Value(Object o);

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    bool is_null() const noexcept { return kind() == Kind::null; }
    bool is_string() const noexcept { return kind() == Kind::string; }
    bool is_array() const noexcept { return kind() == Kind::array; }
    bool is_object() const noexcept { return kind() == Kind::object; }

    // Unchecked accessors: call only after testing kind().
    bool as_bool() const { return std::get<bool>(v_); }
    std::uint64_t as_u64() const { return std::get<std::uint64_t>(v_); }
    std::int64_t as_i64() const { return std::get<std::int64_t>(v_); }
    double as_f64() const { return std::get<double>(v_); }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    const Array& as_array() const;
    const Object& as_object() const;
    std::string& as_string() { return std::get<std::string>(v_); }
    Array& as_array();
    Object& as_object();

    // The first member with this key, or nullptr (also when this is no object).
    const Value* find(std::string_view key) const;

    bool operator==(const Value&) const;

private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
                 Object>
        v_;
};

struct Member {
    std::string key;
    Value value;
    bool operator==(const Member&) const = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : v_(b) {}
inline Value::Value(std::uint64_t u) : v_(u) {}
inline Value::Value(std::int64_t i) : v_(i) {}
inline Value::Value(double f) : v_(f) {}
inline Value::Value(std::string s) : v_(std::move(s)) {}
inline Value::Value(const char* s) : v_(std::string(s)) {}
inline Value::Value(Array a) : v_(std::move(a)) {}
inline Value::Value(Object o) : v_(std::move(o)) {}
inline const Array& Value::as_array() const { return std::get<Array>(v_); }
inline const Object& Value::as_object() const { return std::get<Object>(v_); }
inline Array& Value::as_array() { return std::get<Array>(v_); }
inline Object& Value::as_object() { return std::get<Object>(v_); }

// The description of a value in "invalid type: {}, expected {}": "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const Value& v);

// Writes the value as compact JSON (members in their order).
void write_value(std::string& out, const Value& v);

// A parsed JSON document, as a command's argument object arrives: every object sorted by key
// with one entry per key.
class Document {
public:
    Document() = default;
    // Takes a value and brings every object into document form (sorted, last entry wins).
    explicit Document(Value root);
    // Parses JSON text (the whole input); errors carry positions.
    static Result<Document, Error> parse(std::string_view text);

    const Value& root() const noexcept { return root_; }
    // The root value, moved out.
    Value release() && { return std::move(root_); }
    // The root object's entry for key, or nullptr.
    const Value* find(std::string_view key) const { return root_.find(key); }

private:
    Value root_;
};

} // namespace qz::protocol::json
