// UUID and date-time text forms, and the writer's escapes.
#include "qz/protocol/datetime.hpp"
#include "qz/protocol/json/writer.hpp"
#include "qz/protocol/uuid.hpp"

#include <gtest/gtest.h>

namespace qz::protocol {
namespace {

TEST(ParseUuid, AcceptedForms) {
    const char* forms[] = {
        "67e55044-10b1-426f-9247-bb680e5fe0c8",
        "67E55044-10B1-426F-9247-BB680E5FE0C8",
        "67e5504410b1426f9247bb680e5fe0c8",
        "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
        "URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8",
    };
    for (const char* f : forms) {
        auto id = parse_uuid(f);
        ASSERT_TRUE(id) << f << ": " << id.error();
        EXPECT_EQ(to_string(*id), "67e55044-10b1-426f-9247-bb680e5fe0c8");
    }
}

TEST(ParseUuid, Reasons) {
    struct {
        const char* input;
        const char* reason;
    } cases[] = {
        {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 11"},
        {"67e5504410b1426f9247bb680e5fe0c", "invalid length: found 31"},
        {"", "invalid length: found 0"},
        {"67e55044-10b1-426f-9247bb680e5fe0c8", "invalid group count: expected 5, found 4"},
        {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
        {"67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 36"},
        {"{67e55044-10b1-426f-9247-bb680e5fe0cX}", "invalid character: found `X` at 37"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c가", "invalid character: found `가` at 36"},
    };
    for (const auto& c : cases) {
        auto id = parse_uuid(c.input);
        ASSERT_FALSE(id) << c.input;
        EXPECT_EQ(id.error(), c.reason) << c.input;
    }
}

TEST(DateTimeText, ReadsAndWritesUtc) {
    struct {
        const char* input;
        const char* written; // or the error message
        bool ok = true;
    } cases[] = {
        {"2024-03-01T09:00:00+09:00", "2024-03-01T00:00:00Z"},
        {"2024-03-01t09:00:00z", "2024-03-01T09:00:00Z"},
        {"2024-03-01 09:00:00 UTC", "", false},
        {"2024-03-01 09:00:00utc", "2024-03-01T09:00:00Z"},
        {"2024-03-01T09:00:00.5Z", "2024-03-01T09:00:00.500Z"},
        {"2024-03-01T09:00:00.000001Z", "2024-03-01T09:00:00.000001Z"},
        {"2024-03-01T09:00:00.1234567891Z", "2024-03-01T09:00:00.123456789Z"},
        {"2024-03-01T09:00:00.000Z", "2024-03-01T09:00:00Z"},
        {"1970-01-01T00:00:00-01:30", "1970-01-01T01:30:00Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
        {"2023-02-29T00:00:00Z", "input is out of range", false},
        {"2024-13-01T00:00:00Z", "input is out of range", false},
        {"0000-01-01T00:30:00+01:00", "input is out of range", false},
        {"9999-12-31T23:59:59-00:01", "input is out of range", false},
        {"2024-03-01", "premature end of input", false},
        {"2024-03-01T09:00:00", "premature end of input", false},
        {"2024-03-01X09:00:00Z", "input contains invalid characters", false},
        {"2024-03-01T09:00:00Zx", "trailing input", false},
    };
    for (const auto& c : cases) {
        auto t = parse_datetime(c.input);
        if (c.ok) {
            ASSERT_TRUE(t) << c.input << ": " << t.error();
            EXPECT_EQ(to_string(*t), c.written) << c.input;
        } else {
            ASSERT_FALSE(t) << c.input;
            if (*c.written) {
                EXPECT_EQ(t.error(), c.written) << c.input;
            }
        }
    }
    EXPECT_LT(*parse_datetime("2024-03-01T00:00:00Z"), *parse_datetime("2024-03-01T00:00:00.1Z"));
}

TEST(DateText, RealDaysOnly) {
    EXPECT_EQ(to_string(parse_date("2024-02-29").value()), "2024-02-29");
    EXPECT_EQ(parse_date("2024-02-30").error(), "input is out of range");
    EXPECT_EQ(parse_date("2024-03-01T00:00:00Z").error(), "trailing input");
    EXPECT_EQ(parse_date("2024-3-01").error(), "input contains invalid characters");
}

TEST(JsonWriter, Escapes) {
    std::string out;
    json::write_string(out, "q\"b\\n\n\x01\x1f/\x7f 한글\t\b\f\r");
    EXPECT_EQ(out, "\"q\\\"b\\\\n\\n\\u0001\\u001f/\x7f 한글\\t\\b\\f\\r\"");
}

} // namespace
} // namespace qz::protocol
