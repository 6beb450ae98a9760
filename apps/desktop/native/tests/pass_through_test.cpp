/*
 * Pins down which requests the pass-through lets out, by comparing the exact refusal text for a
 * method, path and query. The checks run in that order and the first failure is the answer, which
 * the mixed cases rely on. A separate test covers the final address, which must lie below the REST
 * root.
 */
#include "commands/pass_through.hpp"

#include <gtest/gtest.h>

namespace qz::desktop::commands::pass_through {
namespace {

namespace json = protocol::json;

// Folds the optional refusal into one string, "ok" or "code: message", so that a single comparison
// covers both outcomes.
std::string refused(std::string_view method, std::string_view path,
                    const std::optional<json::Value>& query = std::nullopt) {
    auto r = refusal(method, path, query);
    return r ? r->code + ": " + r->message : "ok";
}

TEST(PassThrough, MethodsAreTheFiveUpperCaseNames) {
    for (const char* m : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        EXPECT_EQ(refused(m, "/users/@me"), "ok") << m;
    // The match is exact: other case, a trailing space and the empty string are refused, and the
    // name is echoed as given.
    for (const char* m : {"get", "HEAD", "OPTIONS", "", "GET ", "Patch"})
        EXPECT_EQ(refused(m, "/users/@me"), "file: unsupported method " + std::string(m)) << m;
    // The method is checked first.
    EXPECT_EQ(refused("get", "..", json::Value(json::Array{})), "file: unsupported method get");
}

TEST(PassThrough, PathsThatCouldLeaveOrBendTheRootAreRefusedAsGiven) {
    const std::vector<std::string> bad = {
        "",
        "channels",
        "/users/../admin",
        "/users//me",
        "/search?q=x",
        "/a#b",
        "/a\\b",
        "/gateway",
        // Escapes that decode into the refused characters, in any case.
        "/a/%2e%2e/b",
        "/a/%2E./b",
        "/a%2fb",
        "/a%2Fb",
        "/a%5cb",
        "/a%5C",
        // Control bytes, space and DEL.
        "/a b",
        "/a\tb",
        "/a\nb",
        std::string("/a\0b", 4),
        "/a\x7f",
        "/a\x1f",
    };
    // The strings are std::string because one holds a NUL byte, which a plain literal would cut
    // short.
    for (const auto& p : bad)
        EXPECT_EQ(refused("GET", p), "file: invalid path " + p) << p;
    // Just "/gateway" itself is refused, not paths below it. Dots inside a name, an escaped space
    // and the incomplete escape "%2" pass too.
    for (const char* p :
         {"/gateway/status", "/users/@me", "/", "/a.b/c.d", "/a%20b", "/a%2", "/검색/한글"})
        EXPECT_EQ(refused("GET", p), "ok") << p;
}

TEST(PassThrough, QueryMustBeAnObjectWhenGiven) {
    EXPECT_EQ(refused("GET", "/x", json::Value(json::Object{})), "ok");
    EXPECT_EQ(refused("GET", "/x", std::nullopt), "ok");
    for (const json::Value& q :
         {json::Value(json::Array{}), json::Value(json::Array{json::Value(std::uint64_t{1})}),
          json::Value("a=b"), json::Value(std::uint64_t{1}), json::Value(true)})
        EXPECT_EQ(refused("GET", "/x", q), "file: query must be an object");
    // The path is checked before the query.
    EXPECT_EQ(refused("GET", "x", json::Value(json::Array{})), "file: invalid path x");
}

TEST(PassThrough, BuiltAddressesStayUnderTheRestRoot) {
    // The address must begin with the base followed by "/api/v1/", so the same address without the
    // final slash is refused.
    EXPECT_TRUE(under_root("https://h:1/api/v1/users", "https://h:1"));
    EXPECT_TRUE(under_root("https://h:1/base/api/v1/", "https://h:1/base"));
    EXPECT_FALSE(under_root("https://h:1/api/v1", "https://h:1"));
    EXPECT_FALSE(under_root("https://h:1/api/v2/x", "https://h:1"));
    EXPECT_FALSE(under_root("https://other/api/v1/x", "https://h:1"));
}

} // namespace
} // namespace qz::desktop::commands::pass_through
