// Paths and system times: the edges of the time's range, nanoseconds carried into seconds,
// and the checks that stand in for failing writes, also when the value sits deep in a record.
#include "qz/protocol/json/local_values.hpp"
#include "qz/protocol/json/record.hpp"
#include "record_cases.hpp"

#include <gtest/gtest.h>

namespace qz::protocol::json {
namespace {

using testing::check_cases;

TEST(SystemTimeCodec, Range) {
    check_cases<SystemTime>({
        {R"({"secs_since_epoch":0,"nanos_since_epoch":0})",
         R"({"secs_since_epoch":0,"nanos_since_epoch":0})"},
        {R"({"nanos_since_epoch":7,"secs_since_epoch":1})",
         R"({"secs_since_epoch":1,"nanos_since_epoch":7})"},
        {"[1,1500000000]", R"({"secs_since_epoch":2,"nanos_since_epoch":500000000})"},
        // the last representable nanosecond, and the one after it
        {"[9223372036,854775807]",
         R"({"secs_since_epoch":9223372036,"nanos_since_epoch":854775807})"},
        {"[9223372036,854775808]", "ERR: overflow deserializing SystemTime"},
        {"[9223372035,1854775808]", "ERR: overflow deserializing SystemTime"},
        {"[18446744073709551615,4294967295]", "ERR: overflow deserializing SystemTime"},
        {"[0,4294967296]", "ERR: invalid value: integer `4294967296`, expected u32"},
        {"[-1,0]", "ERR: invalid value: integer `-1`, expected u64"},
        {"[0]", "ERR: invalid length 1, expected struct SystemTime with 2 elements"},
        {R"({"secs_since_epoch":0})", "ERR: missing field `nanos_since_epoch`"},
        {"0", "ERR: invalid type: integer `0`, expected struct SystemTime"},
    });
}

TEST(PathCodec, ReadsStrings) {
    check_cases<std::filesystem::path>({
        {R"("/home/mj/보고서 (1).pdf")", R"("/home/mj/보고서 (1).pdf")"},
        {R"("a\\b\u0001")", R"("a\\b\u0001")"},
        {"null", "ERR: invalid type: null, expected path string"},
    });
}

struct Stamp {
    std::filesystem::path where;
    std::vector<std::optional<SystemTime>> when;
};
QZ_JSON_RECORD(Stamp, "Stamp", QZ_FIELD(where, "where", required),
               QZ_FIELD(when, "when", required));

TEST(CheckedWriting, FindsTheFirstValueWithoutAJsonForm) {
    using std::chrono::nanoseconds;
    const struct {
        Stamp stamp;
        const char* want; // the text, or "ERR: " and the message
    } cases[] = {
        {{"/a", {std::nullopt, SystemTime{nanoseconds(1)}}},
         R"({"where":"/a","when":[null,{"secs_since_epoch":0,"nanos_since_epoch":1}]})"},
        {{"/a", {SystemTime{}, SystemTime{nanoseconds(-1)}}},
         "ERR: SystemTime must be later than UNIX_EPOCH"},
        {{"/\x80", {SystemTime{nanoseconds(-1)}}}, "ERR: path contains invalid UTF-8 characters"},
        {{"/\xf4\x90\x80\x80", {}}, "ERR: path contains invalid UTF-8 characters"},
        {{"/\xf0\x9f\x93\x84", {}}, "{\"where\":\"/\xf0\x9f\x93\x84\",\"when\":[]}"},
    };
    for (const auto& c : cases) {
        auto got = to_json_checked(c.stamp);
        EXPECT_EQ(got ? *got : "ERR: " + got.error().to_string(), c.want);
    }
    // Unchecked, the writer still gives valid JSON text.
    EXPECT_EQ(to_json(Stamp{"/\xff", {SystemTime{nanoseconds(-1)}}}),
              "{\"where\":\"/"
              "\xef\xbf\xbd\",\"when\":[{\"secs_since_epoch\":0,\"nanos_since_epoch\":0}]}");
}

} // namespace
} // namespace qz::protocol::json
