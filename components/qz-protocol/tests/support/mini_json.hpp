/*
 * Turns JSON text into a tree of JValue nodes by recursive descent, and also loads test files and
 * decodes hex. parse_json runs a JParser whose one cursor, i_, only moves forward: value() chooses
 * a branch from the next character and calls itself for nested arrays and objects. Errors leave as
 * exceptions, so a caller gets a complete tree or none.
 */
#pragma once
// A small JSON reader for the tests' data tables and the probe's inputs (throws on malformed
// input; test tooling only, until the component's own JSON engine can serve).

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::test {

// One node of the tree. kind says which of the other fields carries the value; the rest keep their
// defaults.
struct JValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JValue> items;
    // Kept in input order with duplicates retained; find() scans from the front, so the first of
    // two equal keys wins.
    std::vector<std::pair<std::string, JValue>> members;

    // Returns null for an absent key, and also on a node that is not an object, since its members
    // are empty. The pointer refers into this node, so it must not outlive it.
    const JValue* find(std::string_view key) const {
        for (const auto& [k, v] : members)
            if (k == key)
                return &v;
        return nullptr;
    }
    const JValue& operator[](std::string_view key) const {
        if (const JValue* v = find(key))
            return *v;
        throw std::runtime_error("missing key " + std::string(key));
    }
    bool is_null() const { return kind == Null; }
};

class JParser {
public:
    // Keeps only a view, so the text must outlive the parser; the resulting nodes own their
    // strings.
    explicit JParser(std::string_view text) : s_(text) {}

    JValue document() {
        JValue v = value();
        ws();
        // Only whitespace may follow the top-level value: "1 2" fails here with the cursor on the
        // 2.
        if (i_ != s_.size())
            fail();
        return v;
    }

private:
    [[noreturn]] void fail() { throw std::runtime_error("bad JSON at " + std::to_string(i_)); }
    void ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Skips whitespace even when the character does not match, so callers need no ws() before it,
    // and "{ }" counts as empty.
    bool eat(char c) {
        ws();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!eat(c))
            fail();
    }
    // Moves the cursor only on a full match, which lets value() try one literal after another from
    // the same place. It skips no whitespace.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w)
            return false;
        i_ += w.size();
        return true;
    }
    unsigned hex4() {
        if (i_ + 4 > s_.size())
            fail();
        unsigned v = std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16);
        i_ += 4;
        return v;
    }
    // Appends one code point as one to four bytes, six bits per trailing byte. For example 0xE9
    // gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
    static void put_utf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    std::string string() {
        expect('"');
        std::string out;
        while (true) {
            if (i_ >= s_.size())
                fail();
            char c = s_[i_++];
            if (c == '"')
                return out;
            // Unescaped bytes are copied as they stand, so UTF-8 text passes through unchanged.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size())
                fail();
            char e = s_[i_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t c1 = hex4();
                // Code points above 0xFFFF are escaped as two halves, each carrying ten bits. D83D
                // then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (c1 >= 0xD800 && c1 < 0xDC00 && word("\\u")) {
                    std::uint32_t c2 = hex4();
                    c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                }
                put_utf8(out, c1);
                break;
            }
            default:
                fail();
            }
        }
    }
    JValue value() {
        ws();
        JValue v;
        if (i_ >= s_.size())
            fail();
        char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.kind = JValue::Object;
            if (eat('}'))
                return v;
            do {
                // A key must follow each comma, so a trailing comma as in {"a":1,} fails in
                // string().
                ws();
                std::string k = string();
                expect(':');
                // std::move is only a cast here: value() finishes before the pair is built from k,
                // so the key is still intact.
                v.members.emplace_back(std::move(k), value());
            } while (eat(','));
            expect('}');
        } else if (c == '[') {
            ++i_;
            v.kind = JValue::Array;
            if (eat(']'))
                return v;
            do
                v.items.push_back(value());
            while (eat(','));
            expect(']');
        } else if (c == '"') {
            v.kind = JValue::String;
            v.text = string();
        } else if (word("true")) {
            v.kind = JValue::Bool;
            v.boolean = true;
        } else if (word("false")) {
            v.kind = JValue::Bool;
        } else if (word("null")) {
        } else {
            // Whatever matched no other branch is tried as a number; std::stod throws
            // std::invalid_argument, not the error of fail(), when no number starts here. used
            // tells how far to move the cursor.
            std::size_t used = 0;
            v.kind = JValue::Number;
            v.number = std::stod(std::string(s_.substr(i_, 32)), &used);
            i_ += used;
        }
        return v;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

inline JValue parse_json(std::string_view text) {
    return JParser(text).document();
}

// Reads a file of this component's tests/data/ (ctest runs in the component folder; a direct
// run finds it through QZ_SOURCE_DIR).
inline std::string read_data(const std::string& name) {
    std::string path = "tests/data/" + name;
    // When the variable is set it replaces the relative path altogether, whatever the current
    // folder.
    if (const char* root = std::getenv("QZ_SOURCE_DIR"))
        path = std::string(root) + "/components/qz-protocol/" + path;
    // Binary mode keeps line endings as stored, so the bytes are the same on each platform.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read tests/data/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Hex text to bytes; throws on an odd length or a non-hex digit.
inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        // Setting bit 0x20 folds upper-case letters to lower case: 'F' (0x46) becomes 'f' (0x66),
        // which yields 15.
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            return (c | 0x20) - 'a' + 10;
        throw std::runtime_error("not hex");
    };
    if (hex.size() % 2 != 0)
        throw std::runtime_error("not hex");
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    // The first digit of a pair is the high half: "1F" gives 1 * 16 + 15 = 31. The even length
    // checked above keeps i + 1 in range, and empty input gives an empty vector.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return out;
}

} // namespace qz::test
