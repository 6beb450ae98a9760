#pragma once
// The pull reader over JSON text and bytes: one forward pass, positions computed only when an
// error is raised. Text and bytes are read alike; strings are checked to be UTF-8 either way.
//
// Every call that can fail returns a Status whose error already carries " at line L column C".
// Codec authors call peek() to see the next byte (whitespace skipped), then the matching reader:
// '"' read_string, '-'/digit read_number, 'n' read_null, 't'/'f' read_bool, '{' begin_object,
// '[' begin_array; anything else is answered with invalid_type(expected).

#include "qz/protocol/json/error.hpp"
#include "qz/protocol/json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::protocol::json {

// Arrays and objects a reader enters, the outermost included, across the whole document:
// 127 nest, the 128th fails. Bounds the recursion of typed and captured reads.
inline constexpr int kMaxDepth = 128;

// A number as found: u64 for non-negative integers, i64 for negative ones, f64 for fractions,
// exponents and integers beyond the 64-bit range.
struct Number {
    enum class Kind : std::uint8_t { u64, i64, f64 } kind = Kind::u64;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};
std::string describe(const Number& n); // "integer `5`" or "floating point `1.0`"

class Reader {
public:
    static constexpr int kEnd = -1;

    explicit Reader(std::string_view input) noexcept
        : begin_(input.data()), p_(input.data()), end_(input.data() + input.size()) {}

    // Skips whitespace; gives the next byte, or kEnd at the end of the input.
    int peek() noexcept {
        while (p_ != end_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                return c;
            ++p_;
        }
        return kEnd;
    }
    void bump() noexcept { ++p_; }
    std::size_t offset() const noexcept { return static_cast<std::size_t>(p_ - begin_); }

    // Errors: at the reader's position; at the next byte; a message without a position (from
    // a captured read) gets the current position, one that has a position keeps it.
    Error error(std::string message) const { return at(offset(), std::move(message)); }
    Error peek_error(std::string message) const;
    Error fix(Error e) const;
    Status fix(Status s) const {
        if (s)
            return s;
        return unexpected(fix(std::move(s.error())));
    }

    // After a whole-input value: only whitespace may follow ("trailing characters").
    Status finish();

    // One level of nesting ("recursion limit exceeded"); begin_* call it.
    Status enter() {
        if (--depth_ == 0)
            return unexpected(error("recursion limit exceeded"));
        return {};
    }
    void leave() noexcept { ++depth_; }

    // Objects. begin_object consumes '{'. next_key gives false at '}' (left for end_object);
    // the key view lives until the next call on the reader. colon() reads ':'.
    Status begin_object() {
        ++p_;
        return enter();
    }
    Result<bool, Error> next_key(bool& first, std::string_view& key);
    Status colon();
    Status end_object(); // consumes '}', gives the level back

    // Arrays. begin_array consumes '['. next_element gives false at ']'. end_array expects
    // ']' and answers a surplus element with "trailing characters"/"trailing comma".
    Status begin_array() {
        ++p_;
        return enter();
    }
    Result<bool, Error> next_element(bool& first);
    Status end_array();

    // A whole object at the reader ('{' next): f(key) is called for each key, the reader just
    // behind it; f reads the colon and the value (colon(), then a read or skip_value()) and
    // returns a Status. The key view lives until f reads on.
    template <class F> Status read_object(F&& f) {
        if (auto s = begin_object(); !s)
            return s;
        bool first = true;
        for (;;) {
            std::string_view key;
            auto more = next_key(first, key);
            if (!more)
                return unexpected(std::move(more.error()));
            if (!*more)
                break;
            if (auto s = f(key); !s)
                return s;
        }
        return end_object();
    }
    // A whole array at the reader ('[' next): f() reads each element.
    template <class F> Status read_array(F&& f) {
        if (auto s = begin_array(); !s)
            return s;
        bool first = true;
        for (;;) {
            auto more = next_element(first);
            if (!more)
                return unexpected(std::move(more.error()));
            if (!*more)
                break;
            if (auto s = f(); !s)
                return s;
        }
        return end_array();
    }

    // Scalars; the reader stands at the value's first byte.
    Status read_string(std::string& out);
    // The same without a copy: a view into the input (or a scratch buffer when the string holds
    // escapes) that lives until the next call on the reader.
    Status read_str(std::string_view& out) { return scan_string(nullptr, &out); }
    Status read_number(Number& out);
    Status read_null();
    Status read_bool(bool& out);

    // Skips one value of any kind without building anything; iterative, nesting not counted.
    Status skip_value();
    // Reads one value whole into memory (nesting counted).
    Status capture(Value& out);
    // The invalid-type error for the value at the reader: scalars are read to describe them,
    // '[' is "sequence", '{' "map", anything else "expected value", the end of input
    // "EOF while parsing a value".
    Error invalid_type(std::string_view expected);

private:
    Error at(std::size_t offset, std::string message) const;
    Status scan_string(std::string* out, std::string_view* view);
    Status ident(const char* rest);
    Status scan_number(std::uint64_t& mag, bool& beyond, bool& is_float);
    Status skip_number();

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_ = kMaxDepth;
    std::string scratch_; // keys with escapes
};

} // namespace qz::protocol::json
