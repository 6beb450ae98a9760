/*
 * Checks how a User is read from JSON in object and array form and written back, with text, bytes
 * and a captured value as inputs.
 */
#include "qz/protocol/models.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qz::protocol;

TEST(User, ReadsEveryInputAndWritesCompact) {
    // The keys are out of order, email has no counterpart in the output, avatar_url is absent and
    // the id is in upper case.
    const std::string in = R"({"is_bot":false,"display_name":"김하늘","email":"x@y","username":"haneul",)"
                           R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E"})";
    // Absent avatar_url comes back as null, and the id in lower case.
    const std::string want = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","username":"haneul",)"
                             R"("display_name":"김하늘","avatar_url":null,"is_bot":false})";
    auto t = json::from_text<User>(in);
    ASSERT_TRUE(t) << t.error().to_string();
    EXPECT_EQ(json::to_json(*t), want);
    auto b = json::from_bytes<User>(in);
    ASSERT_TRUE(b);
    auto v = json::from_text<json::Value>(in);
    ASSERT_TRUE(v);
    auto c = json::from_captured<User>(*v);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, *t);
}

TEST(User, ArrayFormNeedsAllFive) {
    auto four = json::from_text<User>(R"(["0f8fad5b-d9cb-469f-a165-70867728950e","a","b",null])");
    ASSERT_FALSE(four);
    EXPECT_EQ(four.error().message, "invalid length 4, expected struct User with 5 elements");
    auto five = json::from_text<User>(R"(["0f8fad5b-d9cb-469f-a165-70867728950e","a","b",null,true])");
    ASSERT_TRUE(five);
    EXPECT_FALSE(five->avatar_url);
    // An empty object lacks more than the id, yet the error names just that one.
    auto none = json::from_text<User>("{}");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "missing field `id`");
}

} // namespace
