// The record engine against the synthetic records: every input kind, both forms, the texts.
#include "probe_records.hpp"
#include "record_cases.hpp"

#include <gtest/gtest.h>

namespace qz::protocol::json {
namespace {

using testing::ProbeBox;
using testing::ProbeKind;
using testing::ProbeRecord;
using testing::ProbeStyle;
using testing::ProbeTool;

using testing::check_cases;
using testing::In;
using testing::Positions;
using testing::run;

// The keys are in declaration order and the id is in lower case, so this text is its own expected
// output. The value false differs from the default true, so a reader that lost the field would be
// noticed.
constexpr const char* kFull =
    R"({"name":"a","count":1,"ref":"67e55044-10b1-426f-9247-bb680e5fe0c8","enabled":false})";

TEST(JsonRecord, ObjectForm) {
    // A row holds the input, the result of reading the text with its position, and the result from
    // a captured value. A fourth entry gives the result for a parsed document where that differs,
    // as with the duplicates. A missing field is reported at the closing brace, since until then
    // the key could still come. The cut-off row with `enabled` twice fails at column 46, on the
    // closing quote of the repeated key, before the broken value that follows; as a captured or
    // parsed value the same text cannot even be built.
    check_cases<ProbeRecord, Positions::exact>({
        {kFull, kFull, kFull},
        // keys in any order read the same; written back in declaration order
        {R"({"enabled":false,"ref":"67E55044-10B1-426F-9247-BB680E5FE0C8","count":1,"name":"a"})",
         kFull, kFull},
        // absent optional and defaulted fields; unknown keys skipped
        {R"({"name":"a","count":2,"zz":[1,{"x":[]}]})",
         R"({"name":"a","count":2,"ref":null,"enabled":true})",
         R"({"name":"a","count":2,"ref":null,"enabled":true})"},
        {R"({"name":"a","count":2,"ref":null})",
         R"({"name":"a","count":2,"ref":null,"enabled":true})",
         R"({"name":"a","count":2,"ref":null,"enabled":true})"},
        // escaped key matches; "ID"-style case difference does not
        {R"({"n\u0061me":"a","count":2})", R"({"name":"a","count":2,"ref":null,"enabled":true})",
         R"({"name":"a","count":2,"ref":null,"enabled":true})"},
        {R"({"Name":"a","count":2})", "ERR: missing field `name` at line 1 column 22",
         "ERR: missing field `name`"},
        // the first absent required key in declaration order
        {R"({"enabled":true})", "ERR: missing field `name` at line 1 column 16",
         "ERR: missing field `name`"},
        {R"({"name":"x"})", "ERR: missing field `count` at line 1 column 12",
         "ERR: missing field `count`"},
        // duplicates fail before their value (a parsed document keeps the last)
        {R"({"name":"a","name":"a","count":1})", "ERR: duplicate field `name` at line 1 column 18",
         "ERR: duplicate field `name`", R"({"name":"a","count":1,"ref":null,"enabled":true})"},
        {R"({"enabled":true,"count":1,"name":"a","enabled":{)",
         "ERR: duplicate field `enabled` at line 1 column 46", "BAD TEST INPUT: EOF while parsing "
                                                               "an object at line 1 column 48",
         "BAD TEST INPUT: EOF while parsing an object at line 1 column 48"},
        {R"({"x":1,"x":2,"name":"a","count":1})",
         R"({"name":"a","count":1,"ref":null,"enabled":true})",
         R"({"name":"a","count":1,"ref":null,"enabled":true})"},
        // null only for optional fields
        {R"({"name":"a","count":1,"enabled":null})",
         "ERR: invalid type: null, expected a boolean at line 1 column 36",
         "ERR: invalid type: null, expected a boolean"},
        {R"({"name":null,"count":1})", "ERR: invalid type: null, expected a string at line 1 column 12",
         "ERR: invalid type: null, expected a string"},
        {R"("x")", "ERR: invalid type: string \"x\", expected struct ProbeRecord at line 1 column 3",
         "ERR: invalid type: string \"x\", expected struct ProbeRecord"},
        {"null", "ERR: invalid type: null, expected struct ProbeRecord at line 1 column 4",
         "ERR: invalid type: null, expected struct ProbeRecord"},
    });
}

TEST(JsonRecord, ArrayForm) {
    // The third field, ref, is optional but has no default, so in array form its place must be
    // filled, with null if need be. Hence two elements fail and three pass. With five elements the
    // text reader stops at the fifth, in column 18, without knowing how many there are, while the
    // readers working from memory can name the full length of 5.
    check_cases<ProbeRecord, Positions::exact>({
        {R"(["a",1,null,false])", R"({"name":"a","count":1,"ref":null,"enabled":false})",
         R"({"name":"a","count":1,"ref":null,"enabled":false})"},
        // the defaulted tail may be left out; the optional field may not
        {R"(["a",1,null])", R"({"name":"a","count":1,"ref":null,"enabled":true})",
         R"({"name":"a","count":1,"ref":null,"enabled":true})"},
        {R"(["a",1])",
         "ERR: invalid length 2, expected struct ProbeRecord with 4 elements at line 1 column 7",
         "ERR: invalid length 2, expected struct ProbeRecord with 4 elements"},
        {"[]", "ERR: invalid length 0, expected struct ProbeRecord with 4 elements at line 1 column 2",
         "ERR: invalid length 0, expected struct ProbeRecord with 4 elements"},
        // one element too many: the text differs per input
        {R"(["a",1,null,true,5])", "ERR: trailing characters at line 1 column 18",
         "ERR: invalid length 5, expected 4 elements in sequence",
         "ERR: invalid length 5, expected fewer elements in array"},
        {R"(["a",1,null,true,])", "ERR: trailing comma at line 1 column 18",
         "BAD TEST INPUT: trailing comma at line 1 column 18",
         "BAD TEST INPUT: trailing comma at line 1 column 18"},
    });
}

// The reported length is the index of the first field that cannot be filled, not the number of
// elements given. For `[1]`, delta takes the 1, small and big fall back to their defaults, and at,
// index 3, has neither value nor default, so the message says 3. The second row stops right after
// at and passes, since the six fields behind it may be left out. It also shows that a time is
// written in UTC: 09:00 at +09:00 becomes 00:00Z.
TEST(JsonRecord, DefaultedTailDoesNotShiftPositions) {
    // small and big are defaulted, at is required: an array of one element fails at position 3
    check_cases<ProbeBox, Positions::exact>({
        {"[1]", "ERR: invalid length 3, expected struct ProbeBox with 10 elements at line 1 column 3",
         "ERR: invalid length 3, expected struct ProbeBox with 10 elements"},
        {R"([1,2,3,"2024-03-01T09:00:00+09:00"])",
         R"({"delta":1,"small":2,"big":3,"at":"2024-03-01T00:00:00Z","due":null,"style":"default","items":[],"kind":null})",
         R"({"delta":1,"small":2,"big":3,"at":"2024-03-01T00:00:00Z","due":null,"style":"default","items":[],"kind":null})"},
    });
}

TEST(JsonRecord, Integers) {
    // The three values are pasted in as raw JSON, so a caller can pass 1.0 or a quoted string to
    // try a wrong type. The field at is included because the record cannot be read without it.
    auto box = [](const char* delta, const char* small, const char* big) {
        return std::string(R"({"at":"2024-01-01T00:00:00Z","delta":)") + delta + ",\"small\":" +
               small + ",\"big\":" + big + "}";
    };
    // The rows sit on both sides of the limits for i32, u8 and u64. An integer beyond
    // 18446744073709551615 is taken as floating point, so its error speaks of a wrong type, not a
    // wrong value, and shows the rounded number. There is no conversion back: 1e2 equals 100 and
    // is still refused for an integer field, and so is -0, which is read as the floating point
    // value -0.0.
    struct {
        std::string input;
        const char* message; // nullptr: reads
    } cases[] = {
        {box("2147483647", "255", "18446744073709551615"), nullptr},
        {box("-2147483648", "0", "0"), nullptr},
        {box("2147483648", "0", "0"), "invalid value: integer `2147483648`, expected i32"},
        {box("-2147483649", "0", "0"), "invalid value: integer `-2147483649`, expected i32"},
        {box("0", "256", "0"), "invalid value: integer `256`, expected u8"},
        {box("0", "-1", "0"), "invalid value: integer `-1`, expected u8"},
        {box("0", "0", "-1"), "invalid value: integer `-1`, expected u64"},
        {box("0", "0", "18446744073709551616"),
         "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {box("1.0", "0", "0"), "invalid type: floating point `1.0`, expected i32"},
        {box("1e2", "0", "0"), "invalid type: floating point `100.0`, expected i32"},
        {box("-0", "0", "0"), "invalid type: floating point `-0.0`, expected i32"},
        {box("\"1\"", "0", "0"), "invalid type: string \"1\", expected i32"},
        {box("true", "0", "0"), "invalid type: boolean `true`, expected i32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // The four inputs must agree on the message; they differ just in whether a position
        // follows it.
        for (In in : {In::text, In::bytes, In::captured, In::parsed}) {
            const std::string got = run<ProbeBox>(in, c.input);
            if (!c.message) {
                // Searching backwards from index 0 can match only at the very start, so npos means
                // that the result does not begin with ERR.
                EXPECT_EQ(got.rfind("ERR", 0), std::string::npos) << got;
                continue;
            }
            const std::string want = std::string("ERR: ") + c.message;
            // Reading from text or bytes adds a position that changes from row to row. The
            // comparison therefore covers the message plus the 8 characters of " at line" and
            // leaves the numbers out. Captured and parsed values have no position, so there the
            // whole result must match.
            if (in == In::text || in == In::bytes)
                EXPECT_EQ(got.substr(0, want.size() + 8), want + " at line");
            else
                EXPECT_EQ(got, want);
        }
    }
}

TEST(JsonRecord, EnumForms) {
    // The text before the style is 47 bytes long, so the value under test begins at column 48.
    // That makes the columns below easy to check: the closing quote of "Primary" is the ninth byte
    // of the value, 47 + 9 = 56.
    auto with_style = [](const char* style) {
        return std::string(R"({"delta":0,"at":"2024-01-01T00:00:00Z","style":)") + style + "}";
    };
    const std::string ok = R"({"delta":0,"small":0,"big":0,"at":"2024-01-01T00:00:00Z","due":null,"style":"danger","items":[],"kind":null})";
    // The three results are listed apart because the inputs really differ here. An empty object as
    // the variant's content is accepted from a captured value but refused from text and from a
    // parsed document. For a map with two keys, the text reader stops at column 61, the end of the
    // first entry, where it wants the closing brace; the other two see the whole map and complain
    // about its size.
    struct {
        const char* style;
        std::string text;
        std::string captured;
        std::string parsed;
    } cases[] = {
        {R"("danger")", ok, ok, ok},
        {R"({"danger":null})", ok, ok, ok},
        {R"({"danger":{}})", "ERR: invalid type: map, expected unit at line 1 column 57", ok,
         "ERR: invalid type: map, expected unit"},
        {R"({"danger":null,"primary":null})", "ERR: expected value at line 1 column 61",
         "ERR: invalid value: map, expected map with a single key",
         "ERR: invalid value: map, expected map with a single key"},
        {R"({})", "ERR: expected value at line 1 column 49",
         "ERR: invalid value: map, expected map with a single key",
         "ERR: invalid value: map, expected map with a single key"},
        {"null", "ERR: expected value at line 1 column 48",
         "ERR: invalid type: null, expected string or map",
         "ERR: invalid type: null, expected string or map"},
        {"3", "ERR: expected value at line 1 column 48",
         "ERR: invalid type: integer `3`, expected string or map",
         "ERR: invalid type: integer `3`, expected string or map"},
        {R"("Primary")",
         "ERR: unknown variant `Primary`, expected one of `default`, `primary`, `danger` at line 1 "
         "column 56",
         "ERR: unknown variant `Primary`, expected one of `default`, `primary`, `danger`",
         "ERR: unknown variant `Primary`, expected one of `default`, `primary`, `danger`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const std::string input = with_style(c.style);
        // These calls go through run instead of check_cases, with a separate expectation for text,
        // captured and parsed input.
        EXPECT_EQ(run<ProbeBox>(In::text, input), c.text);
        EXPECT_EQ(run<ProbeBox>(In::captured, input), c.captured);
        EXPECT_EQ(run<ProbeBox>(In::parsed, input), c.parsed);
    }
    // two names: "`a` or `b`"
    EXPECT_EQ(run<ProbeKind>(In::parsed, R"("Role")"),
              "ERR: unknown variant `Role`, expected `role` or `user`");
}

TEST(JsonRecord, InternallyTagged) {
    // Both texts list the tag first and then the fields in declaration order, so they serve as
    // input and as expected output. The version in poll is written as given.
    const char* poll = R"({"kind":"poll","title":"T","options":["a","b"],"deadline":null,"version":2})";
    const char* ladder = R"({"kind":"ladder","title":"T","rows":[[1,2],[3]]})";
    // The tag may come last, so the variant's fields cannot be checked until it is known. This
    // shows in the positions: in the row with 256 the number ends at column 41, but the error is
    // given at column 44, the closing brace. A numeric tag counts from 0, so 1 selects ladder and
    // 2 is out of range, and text input refuses numbers altogether. In array form the tag is not
    // counted: `["ladder","T"]` has length 1 against the 2 elements title and rows. A parsed
    // document has already dropped a repeated tag, so it fails later, on the missing options.
    check_cases<ProbeTool, Positions::exact>({
        {poll, poll, poll},
        // the tag anywhere; other variant's keys skipped
        {R"({"title":"T","options":["a","b"],"version":2,"rows":[],"kind":"poll"})", poll, poll},
        {R"({"kind":"poll","title":"T","kind":"poll"})",
         "ERR: duplicate field `kind` at line 1 column 33", "ERR: duplicate field `kind`",
         "ERR: missing field `options`"},
        {R"({"title":"T"})", "ERR: missing field `kind` at line 1 column 13",
         "ERR: missing field `kind`"},
        {"[]", "ERR: missing field `kind` at line 1 column 2", "ERR: missing field `kind`"},
        {R"({"kind":"Poll"})",
         "ERR: unknown variant `Poll`, expected `poll` or `ladder` at line 1 column 14",
         "ERR: unknown variant `Poll`, expected `poll` or `ladder`"},
        // by index only from memory
        {R"({"kind":1,"title":"T","rows":[[1,2],[3]]})",
         "ERR: invalid type: integer `1`, expected variant identifier at line 1 column 9", ladder},
        {R"({"kind":2,"title":"T"})",
         "ERR: invalid type: integer `2`, expected variant identifier at line 1 column 9",
         "ERR: invalid value: integer `2`, expected variant index 0 <= i < 2"},
        // the variant's fields: errors take the position behind the closing brace
        {R"({"kind":"poll","options":[],"version":1})",
         "ERR: missing field `title` at line 1 column 40", "ERR: missing field `title`"},
        {R"({"kind":"poll","options":[]})", "ERR: missing field `title` at line 1 column 28",
         "ERR: missing field `title`"},
        {R"({"kind":"ladder","title":"T","rows":[[256]]})",
         "ERR: invalid value: integer `256`, expected u8 at line 1 column 44",
         "ERR: invalid value: integer `256`, expected u8"},
        // array form: the tag first, the rest by the captured-value rules on every input
        {R"(["ladder","T",[[1,2],[3]]])", ladder, ladder},
        {R"(["ladder","T"])",
         "ERR: invalid length 1, expected struct variant ProbeTool::Ladder with 2 elements at line "
         "1 column 14",
         "ERR: invalid length 1, expected struct variant ProbeTool::Ladder with 2 elements"},
        {R"(["poll"])",
         "ERR: invalid length 0, expected struct variant ProbeTool::Poll with 4 elements at line 1 "
         "column 8",
         "ERR: invalid length 0, expected struct variant ProbeTool::Poll with 4 elements"},
        {R"(["ladder","T",[],4])",
         "ERR: invalid length 3, expected 2 elements in sequence at line 1 column 19",
         "ERR: invalid length 3, expected 2 elements in sequence"},
        {R"("poll")",
         "ERR: invalid type: string \"poll\", expected internally tagged enum ProbeTool at line 1 "
         "column 6",
         "ERR: invalid type: string \"poll\", expected internally tagged enum ProbeTool"},
    });
}

TEST(JsonRecord, NestedOptionalAndOmittedFields) {
    // The closing brace is left off so that each row can add further members. The offset +00:00 is
    // written back as Z, and the microsecond is kept.
    const std::string head = R"({"delta":-1,"at":"2024-01-01T00:00:00.000001+00:00")";
    // An empty extra or tool disappears from the output, whereas an empty due or kind is written
    // as null. Nested records follow the same rules as outer ones, so an item in array form comes
    // back as a full object with its defaults filled in. Errors from text keep the inner position:
    // the item without a count is reported at column 96, its own closing brace, not at the end of
    // the outer record. February 29 is valid in 2024 and February 30 is not, and a date alone is
    // too short for at.
    check_cases<ProbeBox, Positions::exact>({
        // absent left-out fields are not written; null reads as none
        {head + R"(,"extra":null,"tool":null,"due":"2024-02-29","kind":{"role":null}})",
         R"({"delta":-1,"small":0,"big":0,"at":"2024-01-01T00:00:00.000001Z","due":"2024-02-29","style":"default","items":[],"kind":"role"})",
         R"({"delta":-1,"small":0,"big":0,"at":"2024-01-01T00:00:00.000001Z","due":"2024-02-29","style":"default","items":[],"kind":"role"})"},
        {head + R"(,"items":[["a",1,null]],"extra":{"name":"b","count":2},"tool":["ladder","T",[]]})",
         R"({"delta":-1,"small":0,"big":0,"at":"2024-01-01T00:00:00.000001Z","due":null,"style":"default","items":[{"name":"a","count":1,"ref":null,"enabled":true}],"extra":{"name":"b","count":2,"ref":null,"enabled":true},"tool":{"kind":"ladder","title":"T","rows":[]},"kind":null})",
         R"({"delta":-1,"small":0,"big":0,"at":"2024-01-01T00:00:00.000001Z","due":null,"style":"default","items":[{"name":"a","count":1,"ref":null,"enabled":true}],"extra":{"name":"b","count":2,"ref":null,"enabled":true},"tool":{"kind":"ladder","title":"T","rows":[]},"kind":null})"},
        // a failure deep inside fails the whole record
        {head + R"(,"items":[{"name":"a","count":1},{"name":"b"}]})",
         "ERR: missing field `count` at line 1 column 96", "ERR: missing field `count`"},
        {head + R"(,"items":null})",
         "ERR: invalid type: null, expected a sequence at line 1 column 64",
         "ERR: invalid type: null, expected a sequence"},
        {head + R"(,"due":"2024-02-30"})", "ERR: input is out of range at line 1 column 70",
         "ERR: input is out of range"},
        {R"({"delta":0,"at":"2024-01-01"})", "ERR: premature end of input at line 1 column 28",
         "ERR: premature end of input"},
        {R"({"delta":0,"at":5})",
         "ERR: invalid type: integer `5`, expected an RFC 3339 formatted date and time string at "
         "line 1 column 17",
         "ERR: invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
    });
}

TEST(JsonRecord, UuidFields) {
    // Braces and capital letters are accepted on input, but the id is written in lower case
    // without braces. Groups in the error are numbered from 0, so group 4 is the fifth and last
    // one, which needs 12 digits and here has 11. A wrong type gets a different message from a
    // string that is badly formed.
    check_cases<ProbeRecord, Positions::exact>({
        {R"({"name":"a","count":1,"ref":"{67E55044-10B1-426F-9247-BB680E5FE0C8}"})",
         R"({"name":"a","count":1,"ref":"67e55044-10b1-426f-9247-bb680e5fe0c8","enabled":true})",
         R"({"name":"a","count":1,"ref":"67e55044-10b1-426f-9247-bb680e5fe0c8","enabled":true})"},
        {R"({"name":"a","count":1,"ref":"67e55044-10b1-426f-9247-bb680e5fe0c"})",
         "ERR: UUID parsing failed: invalid group length in group 4: expected 12, found 11 at line "
         "1 column 65",
         "ERR: UUID parsing failed: invalid group length in group 4: expected 12, found 11"},
        {R"({"name":"a","count":1,"ref":7})",
         "ERR: invalid type: integer `7`, expected a formatted UUID string at line 1 column 29",
         "ERR: invalid type: integer `7`, expected a formatted UUID string"},
    });
}

TEST(JsonRecord, WriterEscapesAndCopies) {
    ProbeRecord r{"q\"\\\n\x01 한글/\x7f", 7, std::nullopt, false};
    EXPECT_EQ(to_json(r), "{\"name\":\"q\\\"\\\\\\n\\u0001 한글/\x7f\",\"count\":7,\"ref\":null,"
                          "\"enabled\":false}");
    // Changing the copy must leave r as it was, since r is used again for the round trip below.
    ProbeRecord copy = r;
    copy.name += "x";
    EXPECT_NE(copy, r);
    // Reading back what was written must give an equal record, which also covers the escapes above
    // in the other direction.
    EXPECT_EQ(from_text<ProbeRecord>(to_json(r)).value(), r);
    std::string list;
    // The writer appends to the string it is given, so the list starts out empty here. A vector
    // without elements still gives a complete array.
    write(list, std::vector<ProbeRecord>{});
    EXPECT_EQ(list, "[]");
}

// A miniature adjacently tagged envelope, written the way an event reader is: the payload is
// read straight from the text when its tag came first, else captured and read once the tag is
// known, its errors then taking the reader's position.
struct Envelope {
    ProbeRecord rec;
};
enum class EnvelopeTag { rec };
// The names are matched by case, so the tag "Rec" is refused in the test below.
QZ_JSON_ENUM(EnvelopeTag, "rec");

// The object is read in one pass, with the members in whatever order they come. The two flags
// record what has been seen, and held keeps a payload that arrived too early. Both members must
// have been present by the end, otherwise the read fails even though the JSON itself was well
// formed.
Status qz_json_read(Reader& r, Envelope& out) {
    // The check looks at the next character without consuming it, so that the error can still
    // describe the value found there.
    if (r.peek() != '{')
        return unexpected(r.invalid_type("adjacently tagged enum Envelope"));
    bool have_tag = false;
    bool have_payload = false;
    Value held; // the payload, when it comes before its tag
    // The callback is entered right after the key, with the colon still unread. To succeed it must
    // consume the colon and exactly one value, otherwise read_object would carry on from the wrong
    // place.
    auto member = [&](std::string_view key) -> Status {
        const bool is_tag = key == "t";
        const bool is_payload = key == "d";
        // A repeated key is refused before the colon is read, so the error points at the key
        // itself: in `{"d":{},"d":{}}` that is column 11, the closing quote of the second d.
        // Unknown keys may repeat, since they set no flag.
        if ((is_tag && have_tag) || (is_payload && have_payload))
            return unexpected(r.error(msg::duplicate_field(key)));
        if (auto s = r.colon(); !s)
            return s;
        if (is_tag) {
            have_tag = true;
            // There is just one variant, so the value of the tag is not used afterwards. It is
            // read to refuse unknown names.
            EnvelopeTag tag{};
            if (auto s = read(r, tag); !s)
                return s;
            // If the payload came first, this is the moment it can be turned into a record. Its
            // errors have no position of their own, so r.fix supplies the reader's, which is the
            // end of the tag. In `{"d":{"name":"a"},"x":1,"t":"rec"}` the missing count is
            // therefore reported at column 33.
            return have_payload ? r.fix(read(held, Origin::captured, out.rec)) : Status{};
        }
        if (is_payload) {
            have_payload = true;
            // With the tag known, the record is read directly and faults keep their exact place.
            // Without it, the value is only stored, so a missing field goes unnoticed for now,
            // while a syntax error such as a trailing comma already fails here.
            return have_tag ? read(r, out.rec) : r.capture(held);
        }
        // The value has to be consumed even though nobody wants it, so that the reader stands at
        // the next separator.
        return r.skip_value();
    };
    // An error returned by the callback comes out here and ends the read, before the checks for
    // missing members.
    if (auto s = r.read_object(member); !s)
        return s;
    // The tag is checked first, so an empty object is reported as missing t, not d. A payload held
    // without a tag ends here too and is not read into out.
    if (!have_tag)
        return unexpected(r.error(msg::missing_field("t")));
    if (!have_payload)
        return unexpected(r.error(msg::missing_field("d")));
    return {};
}
// Reading from memory is refused for this type; the test below feeds it through the text input
// alone.
Status qz_json_read(const Value&, Origin, Envelope&) { return fail("not read from memory"); }
// The tag is written before the payload, so reading this output back takes the direct path and
// needs no capture.
void qz_json_write(std::string& out, const Envelope& e) {
    out.append(R"({"t":"rec","d":)");
    write(out, e.rec);
    out.push_back('}');
}

TEST(JsonRecord, PayloadBeforeItsTag) {
    struct {
        const char* input;
        const char* want;
    } cases[] = {
        {R"({"t":"rec","d":{"name":"a","count":1}})",
         R"({"t":"rec","d":{"name":"a","count":1,"ref":null,"enabled":true}})"},
        {R"({"d":{"name":"a","count":1},"x":[],"t":"rec"})",
         R"({"t":"rec","d":{"name":"a","count":1,"ref":null,"enabled":true}})"},
        // text path: the position of the fault; captured path: where the reader stands
        {R"({"t":"rec","d":{"name":"a"},"x":1})", "ERR: missing field `count` at line 1 column 27"},
        {R"({"d":{"name":"a"},"x":1,"t":"rec"})", "ERR: missing field `count` at line 1 column 33"},
        {R"({"d":["a",1,null,true,0],"t":"rec"})",
         "ERR: invalid length 5, expected 4 elements in sequence at line 1 column 34"},
        // a syntax error inside the held payload keeps its own position
        {R"({"d":{"name":"a",},"t":"rec"})", "ERR: trailing comma at line 1 column 18"},
        {R"({"d":{"name":"a","count":1},"t":"Rec"})",
         "ERR: unknown variant `Rec`, expected `rec` at line 1 column 37"},
        {R"({"d":{},"d":{}})", "ERR: duplicate field `d` at line 1 column 11"},
    };
    // The check is not fatal, so one failing row does not hide the others; the input is added to
    // the output to tell them apart.
    for (const auto& c : cases)
        EXPECT_EQ(run<Envelope>(In::text, c.input), c.want) << c.input;
}

// The command name does not affect what is read; the checks here show it just in the error text.
// Errors name the argument as well, and they carry no line or column, since the values come from a
// parsed document.
TEST(JsonRecord, Arguments) {
    auto doc = Document::parse(R"({"rec":{"name":"a","count":1},"kind":{"user":null},"n":5,"b":3})");
    ASSERT_TRUE(doc);
    auto rec = read_arg<ProbeRecord>(*doc, "set_thing", "rec");
    // A fatal check, because the next line reads through rec.
    ASSERT_TRUE(rec) << rec.error();
    EXPECT_EQ(rec->name, "a");
    // For a required type an absent key is an error; the optional type at the end of this test
    // accepts it.
    EXPECT_EQ(read_arg<ProbeRecord>(*doc, "set_thing", "missing").error(),
              "invalid args `missing` for command `set_thing`: command set_thing missing required "
              "key missing");
    // The argument is given as a map with a null value, the long form of a variant without data,
    // and gives the same result as the plain string would.
    EXPECT_EQ(read_arg<ProbeKind>(*doc, "set_overwrite", "kind").value(), ProbeKind::user);
    EXPECT_EQ(read_arg<ProbeKind>(*doc, "set_overwrite", "n").error(),
              "invalid args `n` for command `set_overwrite`: invalid type: integer `5`, expected "
              "string or map");
    // There are two layers here: value() takes the successful result, and has_value() then asks
    // whether the optional inside it is set. An absent key thus counts as a success with nothing
    // in it.
    EXPECT_FALSE(read_arg<std::optional<ProbeKind>>(*doc, "c", "absent").value().has_value());
}

} // namespace
} // namespace qz::protocol::json
