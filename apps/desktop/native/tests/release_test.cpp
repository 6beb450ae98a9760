/*
 * Tests the update records: version order, the text form of release dates, and the JSON and notes
 * shown to the page. Each test is a table or a list of exact strings, so a change in format shows
 * up here first.
 */
#include "update/release.hpp"

#include "qz/protocol/json/record.hpp"

#include <gtest/gtest.h>

namespace qz::desktop::update {
namespace {

TEST(Version, OrdersAsSemanticVersions) {
    // Numbers compare as numbers, so 1.9.9 is below 1.10.0 and beta 2 below 10. A pre-release is
    // below its release, a numeric part is below a word, and a longer list wins when the start is
    // equal.
    const std::pair<std::string_view, std::string_view> ascending[] = {
        {"1.7.0", "1.7.1"},          {"1.7.0", "1.8.0"},           {"1.9.9", "1.10.0"},
        {"1.7.0-beta", "1.7.0"},     {"1.7.0-a", "1.7.0-b"},       {"1.7.0-alpha", "1.7.0-alpha.1"},
        {"1.7.0-2", "1.7.0-10"},     {"1.7.0-9", "1.7.0-alpha"},   {"0.9.0", "1.0.0"},
    };
    for (auto [lo, hi] : ascending) {
        auto a = Version::parse(lo), b = Version::parse(hi);
        ASSERT_TRUE(a && b) << lo << " " << hi;
        EXPECT_LT(*a, *b) << lo << " < " << hi;
        EXPECT_GT(*b, *a) << hi << " > " << lo;
    }
    // Build metadata takes no part in equality.
    EXPECT_EQ(*Version::parse("1.7.0+build.5"), *Version::parse("1.7.0"));
    for (std::string_view bad : {"", "1.7", "1.7.0.1", "v1.7.0", "01.7.0", "1.7.0-", "1.7.0-01", " 1.7.0", "1.7.x", "1..0"})
        EXPECT_FALSE(Version::parse(bad)) << bad;
}

TEST(ReleaseDate, WrittenInItsOwnOffset) {
    // The time stays in the offset it was written in. The hour loses its leading zero, and the
    // fraction drops trailing zeros but keeps one digit: .250 becomes .25 and none becomes .0.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2025-03-01T09:09:00Z", "2025-03-01 9:09:00.0 +00:00:00"},
        {"2025-03-01T09:09:00.5Z", "2025-03-01 9:09:00.5 +00:00:00"},
        {"2025-03-01T09:09:00.123456789+09:00", "2025-03-01 9:09:00.123456789 +09:00:00"},
        {"2025-03-01T00:30:00-05:30", "2025-03-01 0:30:00.0 -05:30:00"},
        {"2024-12-31T23:59:59.250+00:00", "2024-12-31 23:59:59.25 +00:00:00"},
    };
    for (auto [in, out] : cases) {
        auto d = ReleaseDate::parse(in);
        ASSERT_TRUE(d) << in;
        EXPECT_EQ(d->text(), out) << in;
    }
    EXPECT_FALSE(ReleaseDate::parse("2025-03-01"));
    EXPECT_FALSE(ReleaseDate::parse("yesterday"));
}

TEST(UpdateRecords, WrittenWithTheirKeysInOrder) {
    using qz::protocol::json::to_json;
    EXPECT_EQ(to_json(UpdateInfo{"1.8.0", "1.7.0", std::nullopt, std::nullopt}),
              R"({"version":"1.8.0","current":"1.7.0","notes":null,"date":null})");
    EXPECT_EQ(to_json(Progress{5, std::nullopt}), R"({"downloaded":5,"total":null})");
    EXPECT_EQ(to_json(Progress{5, 10}), R"({"downloaded":5,"total":10})");
    // Notes made of blanks alone, the ideographic space included, count as none; other notes keep
    // their outer spaces.
    EXPECT_EQ(shown_notes(std::string(" ")), std::nullopt);
    EXPECT_EQ(shown_notes(std::string("\t\n\u3000")), std::nullopt);
    EXPECT_EQ(shown_notes(std::string(" 고침 ")), " 고침 ");
    EXPECT_EQ(shown_notes(std::nullopt), std::nullopt);
}

} // namespace
} // namespace qz::desktop::update
