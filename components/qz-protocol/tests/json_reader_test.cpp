// The pull reader: syntax errors with their positions, UTF-8, nesting and skipping.
#include "probe_records.hpp"

#include <gtest/gtest.h>

namespace qz::protocol::json {
namespace {

using testing::ProbeRecord;
using testing::ProbeTool;

// "ok" or the error; text and bytes must agree.
std::string check(std::string_view text) {
    // The same text goes through both entry points. A mismatch between them is recorded with
    // EXPECT_EQ, which does not stop the test, so the caller still gets the text result to compare
    // with its own expectation.
    auto v = from_text<Value>(text);
    auto b = from_bytes<Value>(text);
    const std::string got = v ? std::string("ok") : v.error().to_string();
    EXPECT_EQ(got, b ? std::string("ok") : b.error().to_string());
    return got;
}

TEST(JsonReader, SyntaxErrors) {
    struct {
        std::string input;
        const char* want;
        // This is switched off for trailing characters because inside an object the same bytes are
        // a different fault: text after a complete member value is reported as a missing `,` or
        // `}`.
        bool also_skipped = true; // the same message when the value is skipped under a key
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0", false},
        {"  \n ", "EOF while parsing a value at line 2 column 1", false},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"trux", "expected ident at line 1 column 4"},
        {"@", "expected value at line 1 column 1"},
        {"[,1]", "expected value at line 1 column 2"},
        {"+1", "expected value at line 1 column 1"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{,}", "key must be a string at line 1 column 2"},
        {"{} x", "trailing characters at line 1 column 4", false},
        {"[] []", "trailing characters at line 1 column 4", false},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\u12\"", "unexpected end of hex escape at line 1 column 6"},
        {"\"\\uD800\"", "lone leading surrogate in hex escape at line 1 column 8"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                      "column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},    // overlong
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"}, // surrogate
        {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2"}, // > U+10FFFF
        {"\"\xe2\x82\"", "invalid unicode code point at line 1 column 2"},    // cut short
        {"01", "invalid number at line 1 column 2"},
        {"-", "invalid number at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5", false},
        {"[1,\n 2,\n x]", "expected value at line 3 column 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(check(c.input), c.want);
        // Rows that opt out have been tested as whole documents above and go no further.
        if (!c.also_skipped)
            continue;
        // The same fault under a key that ProbeRecord skips.
        const std::string wrapped = "{\"zz\":" + c.input;
        // The wrapper leaves its object unclosed, so input that is cut short stays cut short. `[1`
        // becomes `{"zz":[1` and still runs out inside the list; a closing brace would turn it
        // into a wrong separator.
        auto r = from_bytes<ProbeRecord>(wrapped);
        // A fatal check, because the next lines take the error out of r.
        ASSERT_FALSE(r);
        const std::string want = c.want;
        // The wrapper's prefix is six bytes long and would shift the columns, so the position is
        // cut off the expected text and just the message is compared.
        EXPECT_EQ(r.error().message, want.substr(0, want.find(" at line")));
    }
}

TEST(JsonReader, WellFormedValues) {
    // The number 18446744073709551616 is one more than an unsigned 64-bit integer can hold, and
    // 1e-400 is too small for a double. Both are accepted here, whereas 1e400 in the table above
    // is out of range.
    const char* ok[] = {
        "0", "-0", "1e-400", "-1.5E+3", "18446744073709551616", "\"\\ud83d\\ude00\"",
        "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"한글 \xf0\x9f\x98\x80\"", " {\"a\":[true,false,null]} \n",
    };
    for (const char* t : ok)
        EXPECT_EQ(check(t), "ok") << t;
    // In a raw string literal the backslash reaches the parser, so this tests decoding of the JSON
    // escape; the writer then gives the character itself as UTF-8.
    auto v = from_text<Value>(R"({"b":1,"a":-2,"b":1.5,"c":"\u00e9"})");
    ASSERT_TRUE(v);
    // captured: order and duplicates kept, number kinds as found
    std::string out;
    write_value(out, *v);
    EXPECT_EQ(out, R"({"b":1,"a":-2,"b":1.5,"c":"é"})");
    // parsed document: sorted, last entry wins
    out.clear();
    // The first b, with value 1, is dropped and the later 1.5 is kept, which is where this differs
    // from the captured value above.
    write_value(out, Document::parse(R"({"b":1,"a":-2,"b":1.5})")->root());
    EXPECT_EQ(out, R"({"a":-2,"b":1.5})");
    // Large objects too, at every depth: 40 keys given backwards, each twice.
    std::string big = "[{";
    std::string want = "[{";
    // Adding 100 gives the keys equal length, k100 to k139, so that sorting them as text is the
    // same as sorting by number. For i = 5 the input holds k105 first as 0 and then as an object
    // with z 5, y 0, z -5; the expected result is y 0, z -5.
    for (int i = 39; i >= 0; --i) {
        const std::string k = "\"k" + std::to_string(100 + i) + "\":";
        big += k + "0," + k + "{\"z\":" + std::to_string(i) + ",\"y\":0,\"z\":" + std::to_string(-i) + "}" +
               (i > 0 ? "," : "");
    }
    for (int i = 0; i < 40; ++i)
        want += "\"k" + std::to_string(100 + i) + "\":{\"y\":0,\"z\":" + std::to_string(-i) + "}" +
                (i < 39 ? "," : "");
    big += "}]";
    want += "}]";
    out.clear();
    write_value(out, Document::parse(big)->root());
    EXPECT_EQ(out, want);
}

std::string nested(int levels, std::string_view inner = "") {
    // The count must not be negative, since the cast would turn it into a huge length. For
    // example, nested(2, "1") gives `[[1]]`.
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(levels), ']');
}

// The 128th open bracket is the one refused. With 100000 levels the error stays at column 128,
// which shows that reading stops there and does not go on to the bottom.
TEST(JsonReader, DepthLimit) {
    EXPECT_EQ(check(nested(127)), "ok");
    EXPECT_EQ(check(nested(128)), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(check(nested(100000)), "recursion limit exceeded at line 1 column 128");
    // Counted across the whole document: the tagged value's object is the first level and its
    // captured entries count on.
    const std::string ladder = R"({"kind":"ladder","title":"T","rows":[],"x":)";
    // The prefix is 43 bytes long and its object is level 1. With 126 brackets the depth is 127,
    // which passes; with 127 the last bracket is level 128, at column 43 + 127 = 170.
    EXPECT_TRUE(from_text<ProbeTool>(ladder + nested(126) + "}"));
    EXPECT_EQ(from_text<ProbeTool>(ladder + nested(127) + "}").error().to_string(),
              "recursion limit exceeded at line 1 column 170");
    // A list of lists of numbers: object, rows, inner list.
    EXPECT_TRUE(from_text<ProbeTool>(R"({"kind":"ladder","title":"T","rows":[[1]]})"));
}

TEST(JsonReader, SkippedValuesDoNotCountAndDoNotRecurse) {
    // 100,000 levels under an unknown key, arrays and objects mixed; the skip is iterative.
    std::string deep;
    // Each round opens an array and an object, so 50000 rounds make 100000 levels. The closing
    // loop adds the brace before the bracket to mirror that order.
    for (int i = 0; i < 50000; ++i)
        deep += "[{\"k\":";
    deep += "null";
    for (int i = 0; i < 50000; ++i)
        deep += "}]";
    const std::string input = R"({"name":"a","zz":)" + deep + R"(,"count":1})";
    auto r = from_bytes<ProbeRecord>(input);
    ASSERT_TRUE(r) << r.error().to_string();
    // The count comes after the deep value, so reading it correctly also shows that the skip ends
    // exactly at the end of that value.
    EXPECT_EQ(to_json(*r), R"({"name":"a","count":1,"ref":null,"enabled":true})");
    // ... and a fault at its bottom is still found
    std::string bad = input;
    // The replacement has the same length and hits the single null in the input, at the innermost
    // level.
    bad.replace(bad.find("null"), 4, "nul!");
    EXPECT_EQ(from_bytes<ProbeRecord>(bad).error().message, "expected ident");
}

TEST(JsonReader, WholeInput) {
    EXPECT_TRUE(from_bytes<ProbeRecord>(" {\"name\":\"a\",\"count\":1} \r\n\t "));
    // The record takes 22 bytes and a space follows, so the second object begins at column 24.
    // Whitespace after the record is accepted, as the check above shows.
    EXPECT_EQ(from_bytes<ProbeRecord>(R"({"name":"a","count":1} {})").error().to_string(),
              "trailing characters at line 1 column 24");
    EXPECT_EQ(from_bytes<ProbeRecord>("").error().to_string(),
              "EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(from_bytes<ProbeRecord>("  ").error().to_string(),
              "EOF while parsing a value at line 1 column 2");
}

} // namespace
} // namespace qz::protocol::json
