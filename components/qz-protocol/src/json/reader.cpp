/*
 * Parses JSON text through one cursor, p_, that moves towards end_. Callers peek at the next byte
 * and choose a read method by it; the methods rely on that choice and don't test the first byte
 * again. Objects and arrays are walked with next_key or next_element until it returns false, and
 * end_object or end_array then consumes the bracket. scan_string and scan_number hold the grammar
 * for reading and skipping alike, so skip_value refuses the same malformed strings and numbers.
 * capture builds a Value tree, and errors take their line and column from the cursor.
 */
#include "qz/protocol/json/reader.hpp"

#include "qz/protocol/text.hpp"
#include "plain_run.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qz::protocol::json {

namespace {

constexpr const char* kControlInString =
    "control character (\\u0000-\\u001F) found while parsing a string";

// Takes an int so that the result of peek(), kEnd included, can be passed without narrowing.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

using text::hex_value;

using text::utf8_length;

using text::append_utf8;

// Decimal magnitude of a number text: positive means it overflows a double when from_chars
// reports it out of range, otherwise it underflows to zero.
bool overflows(std::string_view text) {
    // The text must not be empty. With the value seen as 0.ddd times a power of ten, the result is
    // the sign of that power: 123e400 gives 3 + 400 and overflows, while 0.001e-400 gives -400 - 2
    // and underflows.
    std::size_t i = text[0] == '-' ? 1 : 0;
    long long int_digits = 0;
    long long lead_frac_zeros = 0;
    bool seen_nonzero = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        // Leading zeros don't count as digits, but zeros after the first nonzero digit do, so 100
        // has a magnitude of 3.
        if (text[i] != '0' || seen_nonzero) {
            seen_nonzero = true;
            ++int_digits;
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            if (!seen_nonzero && text[i] == '0')
                ++lead_frac_zeros;
            else
                seen_nonzero = true;
        }
    }
    long long exp = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            neg = text[i++] == '-';
        // The cap keeps a very long exponent from overflowing long long; only the sign of the
        // final sum matters.
        for (; i < text.size() && is_digit(text[i]); ++i)
            exp = std::min<long long>(exp * 10 + (text[i] - '0'), 1'000'000'000LL);
        if (neg)
            exp = -exp;
    }
    const long long magnitude = int_digits > 0 ? int_digits + exp : exp - lead_frac_zeros;
    return magnitude > 0;
}

} // namespace

std::string describe(const Number& n) {
    switch (n.kind) {
    case Number::Kind::u64:
        return msg::integer(n.u);
    case Number::Kind::i64:
        return msg::integer(n.i);
    case Number::Kind::f64:
        break;
    }
    return msg::floating(n.f);
}

Error Reader::at(std::size_t off, std::string message) const {
    const std::string_view done(begin_, off);
    const std::size_t nl = done.rfind('\n');
    const std::size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
    const auto lines = std::count(done.begin(), done.begin() + static_cast<long>(line_start), '\n');
    return Error{std::move(message), static_cast<std::uint32_t>(lines + 1),
                 static_cast<std::uint32_t>(off - line_start)};
}

// Counts the peeked byte as if it were consumed, so the column names the offending byte itself. At
// the end of the input there is no such byte, hence the limit to size.
Error Reader::peek_error(std::string message) const {
    const std::size_t size = static_cast<std::size_t>(end_ - begin_);
    return at(std::min(offset() + 1, size), std::move(message));
}

// A position set deeper down is closer to the cause and is kept; an error without one, such as a
// failed range test on a value already read, gets the reader's current position.
Error Reader::fix(Error e) const {
    if (e.has_position())
        return e;
    return error(std::move(e.message));
}

Status Reader::finish() {
    if (peek() != kEnd)
        return unexpected(peek_error("trailing characters"));
    return {};
}

// Returns true with key set and the cursor just after the key's closing quote, so colon() comes
// next. Returns false at the closing brace, which is left for end_object. first must start as true
// for each object; it is cleared here and from then on a comma is required before a key.
Result<bool, Error> Reader::next_key(bool& first, std::string_view& key) {
    int c = peek();
    if (c == '}')
        return false;
    if (c == kEnd)
        return unexpected(peek_error("EOF while parsing an object"));
    if (first) {
        first = false;
    } else {
        if (c != ',')
            return unexpected(peek_error("expected `,` or `}`"));
        ++p_;
        c = peek();
    }
    if (c == '"') {
        // A key with escapes is a view into scratch_, which the next such key overwrites, so a
        // caller that needs it longer must copy it.
        if (auto s = scan_string(nullptr, &key); !s)
            return unexpected(std::move(s.error()));
        return true;
    }
    if (c == '}')
        return unexpected(peek_error("trailing comma"));
    if (c == kEnd)
        return unexpected(peek_error("EOF while parsing a value"));
    return unexpected(peek_error("key must be a string"));
}

Status Reader::colon() {
    const int c = peek();
    if (c == ':') {
        ++p_;
        return {};
    }
    if (c == kEnd)
        return unexpected(peek_error("EOF while parsing an object"));
    return unexpected(peek_error("expected `:`"));
}

// Accepts the closing brace alone. A caller that stops before the last member gets an error here
// for whatever follows.
Status Reader::end_object() {
    const int c = peek();
    if (c == '}') {
        ++p_;
        leave();
        return {};
    }
    if (c == ',')
        return unexpected(peek_error("trailing comma"));
    if (c == kEnd)
        return unexpected(peek_error("EOF while parsing an object"));
    return unexpected(peek_error("trailing characters"));
}

// Consumes the comma between elements but not the closing bracket, which stays for end_array.
// After true the caller must read exactly one value before asking again, or the next call won't
// find its comma. first works as in next_key.
Result<bool, Error> Reader::next_element(bool& first) {
    int c = peek();
    if (c == kEnd)
        return unexpected(peek_error("EOF while parsing a list"));
    if (c == ']')
        return false;
    if (first) {
        first = false;
        return true;
    }
    if (c != ',')
        return unexpected(peek_error("expected `,` or `]`"));
    ++p_;
    c = peek();
    if (c == ']')
        return unexpected(peek_error("trailing comma"));
    if (c == kEnd)
        return unexpected(peek_error("EOF while parsing a value"));
    return true;
}

// Also serves callers that stop after a fixed number of elements: once 1 has been read, [1,] is
// reported as a trailing comma and [1,2] as trailing characters.
Status Reader::end_array() {
    int c = peek();
    if (c == ']') {
        ++p_;
        leave();
        return {};
    }
    if (c == ',') {
        ++p_;
        c = peek();
        if (c == ']')
            return unexpected(peek_error("trailing comma"));
        return unexpected(peek_error("trailing characters"));
    }
    if (c == kEnd)
        return unexpected(peek_error("EOF while parsing a list"));
    return unexpected(peek_error("trailing characters"));
}

Status Reader::read_string(std::string& out) { return scan_string(&out, nullptr); }

// Reads the string at p_ (at its opening quote). out: decoded text; view: a key (a view into
// the input, or into scratch_ when it holds escapes); neither: only checked.
Status Reader::scan_string(std::string* out, std::string_view* view) {
    ++p_;
    // run marks the first byte not yet copied. buf stays null until the first escape, so a string
    // without escapes is handed over in one piece. For ab\ncd, the backslash makes ab be appended,
    // then the decoded newline, run moves to c, and the closing quote appends cd.
    const char* run = p_;
    std::string* buf = nullptr;
    // Needed because after an escape the text is appended to out, which may still hold an earlier
    // value.
    if (out)
        out->clear();
    for (;;) {
        p_ = detail::skip_plain<true>(p_, end_);
        if (p_ == end_)
            return unexpected(at(offset(), "EOF while parsing a string"));
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            if (buf) {
                buf->append(run, p_);
                if (view)
                    *view = *buf;
            } else if (out) {
                out->assign(run, p_);
            } else if (view) {
                *view = std::string_view(run, static_cast<std::size_t>(p_ - run));
            }
            ++p_;
            return {};
        }
        if (c >= 0x80) {
            // Non-ASCII text comes in runs (a Korean sentence): stay here while it lasts.
            const auto* u = reinterpret_cast<const unsigned char*>(p_);
            const auto* uend = reinterpret_cast<const unsigned char*>(end_);
            do {
                const std::size_t n = utf8_length(u, uend);
                if (n == 0) {
                    // Steps one byte into the malformed sequence before the error is made, so the
                    // position includes the byte where it starts.
                    p_ = reinterpret_cast<const char*>(u + 1);
                    return unexpected(error("invalid unicode code point"));
                }
                u += n;
            } while (u != uend && *u >= 0x80);
            // run is left where it was: these bytes are checked here and copied later with the
            // rest of the stretch.
            p_ = reinterpret_cast<const char*>(u);
            continue;
        }
        if (c < 0x20) {
            ++p_;
            return unexpected(error(kControlInString));
        }
        // A backslash: from here on the text is decoded piecewise.
        if (!buf) {
            if (out) {
                buf = out;
            } else if (view) {
                scratch_.clear();
                buf = &scratch_;
            }
        }
        // Copies the plain bytes before the backslash. With neither out nor view buf stays null,
        // yet the escape below is still checked.
        if (buf)
            buf->append(run, p_);
        ++p_;
        if (p_ == end_)
            return unexpected(at(offset(), "EOF while parsing a string"));
        const char e = *p_++;
        char plain = 0;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            plain = e;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u': {
            // Reads exactly four hex digits and consumes each byte before judging it. A quote
            // among them means that the escape was cut short, which gets its own message.
            auto hex4 = [this](std::uint32_t& v) -> Status {
                v = 0;
                for (int i = 0; i < 4; ++i) {
                    if (p_ == end_)
                        return unexpected(at(offset(), "EOF while parsing a string"));
                    const char ch = *p_;
                    const int h = hex_value(static_cast<unsigned char>(ch));
                    ++p_;
                    if (h < 0)
                        return unexpected(error(ch == '"' ? "unexpected end of hex escape"
                                                          : "invalid escape"));
                    v = (v << 4) | static_cast<std::uint32_t>(h);
                }
                return {};
            };
            std::uint32_t cp = 0;
            if (auto s = hex4(cp); !s)
                return s;
            // A low surrogate is valid only as the second half of a pair, and the code below
            // consumes that half together with the first.
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return unexpected(error("invalid unicode code point"));
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (p_ == end_ || *p_ != '\\' || p_ + 1 == end_ || p_[1] != 'u') {
                    if (p_ != end_)
                        ++p_;
                    return unexpected(error("lone leading surrogate in hex escape"));
                }
                p_ += 2;
                std::uint32_t lo = 0;
                if (auto s = hex4(lo); !s)
                    return s;
                if (lo < 0xDC00 || lo > 0xDFFF)
                    return unexpected(error("lone leading surrogate in hex escape"));
                // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which
                // is U+1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            }
            if (buf)
                append_utf8(*buf, cp);
            // The code point has been appended already, so this path skips the push of plain
            // below, which would add a zero byte.
            run = p_;
            continue;
        }
        default:
            return unexpected(error("invalid escape"));
        }
        if (buf)
            buf->push_back(plain);
        run = p_;
    }
}

// Matches the rest of a literal whose first letter the caller has consumed. The mismatching byte
// is consumed as well. What follows the literal isn't examined: in nullx, the x is left for the
// next call to refuse.
Status Reader::ident(const char* rest) {
    for (; *rest; ++rest) {
        if (p_ == end_)
            return unexpected(error("EOF while parsing a value"));
        if (*p_++ != *rest)
            return unexpected(error("expected ident"));
    }
    return {};
}

Status Reader::read_null() {
    ++p_;
    return ident("ull");
}

Status Reader::read_bool(bool& out) {
    // Set from the first letter alone, so out means something only if the call succeeds.
    out = *p_ == 't';
    ++p_;
    return ident(out ? "rue" : "alse");
}

// The number grammar at p_: the integer part's magnitude (beyond: more than 64 bits) and
// whether a fraction or an exponent follows.
Status Reader::scan_number(std::uint64_t& mag, bool& beyond, bool& is_float) {
    // The cursor must be on a byte of the input, since it is read without a test against end_. The
    // sign is passed over and not reported; read_number looks at it beforehand.
    if (*p_ == '-')
        ++p_;
    if (p_ == end_)
        return unexpected(error("invalid number"));
    mag = 0;
    beyond = false;
    is_float = false;
    if (*p_ == '0') {
        ++p_;
        // JSON allows no leading zeros, so 01 fails here, while 0, 0.5 and 0e1 go on.
        if (p_ != end_ && is_digit(*p_))
            return unexpected(peek_error("invalid number"));
    } else if (is_digit(*p_)) {
        while (p_ != end_ && is_digit(*p_)) {
            const auto d = static_cast<std::uint64_t>(*p_ - '0');
            if (!beyond) {
                // Asks whether mag * 10 + d would pass the 64-bit maximum without computing it.
                // With mag at 1844674407370955161, a 5 still fits and a 6 sets beyond. The
                // remaining digits are consumed either way, so the cursor ends after the whole
                // number.
                if (mag > (UINT64_MAX - d) / 10)
                    beyond = true;
                else
                    mag = mag * 10 + d;
            }
            ++p_;
        }
    } else {
        ++p_;
        return unexpected(error("invalid number"));
    }
    // Demands at least one digit after a point or an exponent, so 1. and 1e+ are refused.
    auto digits = [this]() -> Status {
        if (p_ == end_)
            return unexpected(error("EOF while parsing a value"));
        if (!is_digit(*p_))
            return unexpected(peek_error("invalid number"));
        while (p_ != end_ && is_digit(*p_))
            ++p_;
        return {};
    };
    if (p_ != end_ && *p_ == '.') {
        ++p_;
        is_float = true;
        if (auto s = digits(); !s)
            return s;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        is_float = true;
        if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
            ++p_;
        if (auto s = digits(); !s)
            return s;
    }
    return {};
}

Status Reader::skip_number() {
    std::uint64_t mag = 0;
    bool beyond = false;
    bool is_float = false;
    return scan_number(mag, beyond, is_float);
}

Status Reader::read_number(Number& out) {
    // Kept because the floating-point path below parses the whole text again, sign included.
    const char* start = p_;
    const bool neg = *p_ == '-';
    std::uint64_t mag = 0;
    bool beyond = false;
    bool is_float = false;
    if (auto s = scan_number(mag, beyond, is_float); !s)
        return s;
    if (!is_float && !beyond) {
        if (!neg) {
            out.kind = Number::Kind::u64;
            out.u = mag;
            return {};
        }
        // Zero is excluded because an integer can't hold the sign of -0. The limit is 2^63, the
        // magnitude of the lowest i64.
        if (mag != 0 && mag <= (std::uint64_t{1} << 63)) {
            out.kind = Number::Kind::i64;
            // 2^63 doesn't fit in an int64_t, so it can't be cast and then negated like the
            // smaller magnitudes.
            out.i = mag == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(mag);
            return {};
        }
        // -0 and integers below the i64 range are floating point.
    }
    out.kind = Number::Kind::f64;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(start, p_, v);
    (void)ptr;
    // from_chars gives this same code for values too large and too small. 1e400 becomes an error,
    // while 1e-400 becomes a zero that keeps its sign.
    if (ec == std::errc::result_out_of_range) {
        if (overflows(std::string_view(start, static_cast<std::size_t>(p_ - start))))
            return unexpected(error("number out of range"));
        v = neg ? -0.0 : 0.0;
    }
    out.f = v;
    return {};
}

// Checks one value and moves past it without storing it. It loops instead of recursing, with one
// character in open per container entered. For [1,{"a":2}] open grows to [ at the start and to [{
// at the brace; after 2 the closing brace and bracket each pop one, and the empty stack ends the
// call.
Status Reader::skip_value() {
    std::string open; // the containers entered, innermost last; heap-backed, never the stack
    for (;;) {
        // A value starts here.
        int c = peek();
        bool entered = false;
        switch (c) {
        case '"':
            if (auto s = scan_string(nullptr, nullptr); !s)
                return s;
            break;
        case 'n':
            ++p_;
            if (auto s = ident("ull"); !s)
                return s;
            break;
        case 't':
            ++p_;
            if (auto s = ident("rue"); !s)
                return s;
            break;
        case 'f':
            ++p_;
            if (auto s = ident("alse"); !s)
                return s;
            break;
        case '[':
            ++p_;
            c = peek();
            // An empty container is a finished value and is never pushed, so control goes on to
            // the closing loop below.
            if (c == ']') {
                ++p_;
            } else if (c == kEnd) {
                return unexpected(peek_error("EOF while parsing a list"));
            } else {
                open.push_back('[');
                entered = true;
            }
            break;
        case '{':
            ++p_;
            c = peek();
            if (c == '}') {
                ++p_;
            } else if (c == '"') {
                // The first key and its colon are consumed before the object is pushed, so the
                // outer loop finds itself at a value, just as it does in an array.
                if (auto s = scan_string(nullptr, nullptr); !s)
                    return s;
                if (auto s = colon(); !s)
                    return s;
                open.push_back('{');
                entered = true;
            } else if (c == kEnd) {
                return unexpected(peek_error("EOF while parsing an object"));
            } else {
                return unexpected(peek_error("key must be a string"));
            }
            break;
        case kEnd:
            return unexpected(peek_error("EOF while parsing a value"));
        default:
            if (c == '-' || is_digit(c)) {
                if (auto s = skip_number(); !s)
                    return s;
                break;
            }
            return unexpected(peek_error("expected value"));
        }
        // Just inside a container comes its first value, not a comma or bracket, so the closing
        // loop is passed over.
        if (entered)
            continue;
        // After a value: close containers until one wants another value.
        for (;;) {
            if (open.empty())
                return {};
            c = peek();
            if (open.back() == '[') {
                if (c == ',') {
                    ++p_;
                    c = peek();
                    if (c == ']')
                        return unexpected(peek_error("trailing comma"));
                    // Leaves only the inner loop; the outer one then reads the next element. A
                    // bracket after the comma has to be caught first, or it would be reported as a
                    // missing value.
                    break;
                }
                if (c == ']') {
                    ++p_;
                    open.pop_back();
                    // The closed container was itself a value in its parent, so the parent is
                    // examined next.
                    continue;
                }
                if (c == kEnd)
                    return unexpected(peek_error("EOF while parsing a list"));
                return unexpected(peek_error("expected `,` or `]`"));
            }
            if (c == ',') {
                ++p_;
                c = peek();
                if (c == '"') {
                    if (auto s = scan_string(nullptr, nullptr); !s)
                        return s;
                    if (auto s = colon(); !s)
                        return s;
                    break;
                }
                if (c == '}')
                    return unexpected(peek_error("trailing comma"));
                if (c == kEnd)
                    return unexpected(peek_error("EOF while parsing a value"));
                return unexpected(peek_error("key must be a string"));
            }
            if (c == '}') {
                ++p_;
                open.pop_back();
                continue;
            }
            if (c == kEnd)
                return unexpected(peek_error("EOF while parsing an object"));
            return unexpected(peek_error("expected `,` or `}`"));
        }
    }
}

// Calls itself for each element and member value. Containers are collected in a local and moved
// into out once they are complete, so an error inside one leaves out as it was.
Status Reader::capture(Value& out) {
    const int c = peek();
    switch (c) {
    case '"': {
        std::string s;
        if (auto st = read_string(s); !st)
            return st;
        out = Value(std::move(s));
        return {};
    }
    case 'n':
        out = Value();
        return read_null();
    case 't':
    case 'f': {
        bool b = false;
        if (auto st = read_bool(b); !st)
            return st;
        out = Value(b);
        return {};
    }
    case '[': {
        Array items;
        // Each element is parsed directly into its new slot in items.
        if (auto st = read_array([&] { return capture(items.emplace_back()); }); !st)
            return st;
        out = Value(std::move(items));
        return {};
    }
    case '{': {
        Object members;
        auto member = [&](std::string_view key) -> Status {
            // The key is copied before the value is read, because an escaped key inside that value
            // would overwrite scratch_. Members keep their order in the text, and repeated keys
            // are all stored.
            members.push_back(Member{std::string(key), Value()});
            if (auto st = colon(); !st)
                return st;
            return capture(members.back().value);
        };
        if (auto st = read_object(member); !st)
            return st;
        out = Value(std::move(members));
        return {};
    }
    case kEnd:
        return unexpected(peek_error("EOF while parsing a value"));
    default:
        if (c == '-' || is_digit(c)) {
            Number n;
            if (auto st = read_number(n); !st)
                return st;
            // Keeps the kind that read_number chose, so 5 is stored as unsigned, -5 as signed and
            // 5.0 as floating point.
            switch (n.kind) {
            case Number::Kind::u64:
                out = Value(n.u);
                break;
            case Number::Kind::i64:
                out = Value(n.i);
                break;
            case Number::Kind::f64:
                out = Value(n.f);
                break;
            }
            return {};
        }
        return unexpected(peek_error("expected value"));
    }
}

// Makes the error for a value of the wrong kind. Scalars are consumed so that the message can show
// them; if one turns out to be malformed, its own syntax error is returned instead. Arrays and
// objects are only named, and the cursor stays on their opening bracket.
Error Reader::invalid_type(std::string_view expected) {
    const int c = peek();
    std::string found;
    switch (c) {
    case 'n':
        if (auto s = read_null(); !s)
            return std::move(s.error());
        found = "null";
        break;
    case 't':
    case 'f': {
        bool b = false;
        if (auto s = read_bool(b); !s)
            return std::move(s.error());
        found = msg::boolean(b);
        break;
    }
    case '"': {
        std::string text;
        if (auto s = read_string(text); !s)
            return std::move(s.error());
        found = msg::string(text);
        break;
    }
    case '[':
        found = "sequence";
        break;
    case '{':
        found = "map";
        break;
    case kEnd:
        return peek_error("EOF while parsing a value");
    default:
        if (c == '-' || is_digit(c)) {
            Number n;
            if (auto s = read_number(n); !s)
                return std::move(s.error());
            found = describe(n);
            break;
        }
        return peek_error("expected value");
    }
    return error(msg::invalid_type(found, expected));
}

} // namespace qz::protocol::json
