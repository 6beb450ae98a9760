/*
 * Pins down the gate between a page and the desktop commands, first through the pure checks on a
 * fixed context and then through the router. The pure tests start from one caller that passes and
 * change a single thing at a time, so a refusal can be put down to that change. The router tests
 * send numbered calls through AppFixture and compare the exact JSON reply. They also read the
 * recorded platform lines, which show whether a refused call had any effect.
 */
#include "app/grants.hpp"
#include "context/policy.hpp"
#include "support/app_fixture.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace qz::desktop {
namespace {

// Shared by the tests and never modified; the development case changes a copy.
const context::AppContext kContext = context::make_door_context();
// The baseline caller: app origin, window "main", main frame, valid token. Tests copy it and spoil
// one field.
const platform::Caller kPage{std::string(context::kAppOrigin), "main", true, true};

TEST(Grants, TheTableIsSortedAndComplete) {
    const auto g = context::granted_commands();
    // The exact count makes any added or removed grant show up here. The order check alone would
    // not notice duplicates, since is_sorted accepts equal neighbours.
    EXPECT_EQ(g.size(), 103u);
    EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
}

TEST(Grants, KeyWindowAndOriginMustAllFit) {
    EXPECT_TRUE(granted(kContext, "plugin:window|minimize", kPage));
    EXPECT_TRUE(granted(kContext, "plugin:opener|open_url", kPage));
    // Names must match exactly: a different case or a trailing space is refused just like a
    // command that is not in the table.
    for (const char* refused :
         {"plugin:window|hide", "plugin:window|set_size", "plugin:dialog|open",
          "plugin:updater|check", "plugin:opener|open_path", "plugin:window|Minimize",
          "plugin:window|minimize "})
        EXPECT_FALSE(granted(kContext, refused, kPage)) << refused;
    auto other_window = kPage;
    other_window.window_label = "second";
    EXPECT_FALSE(granted(kContext, "plugin:window|minimize", other_window));
    auto remote = kPage;
    remote.origin = "https://evil.example";
    EXPECT_FALSE(granted(kContext, "plugin:window|minimize", remote));
}

TEST(Grants, CallerCheck) {
    EXPECT_TRUE(caller_allowed(kContext, kPage));
    // Works on a copy of kPage, so changes do not add up, and returns true when the changed caller
    // is turned away.
    const auto refused = [](auto change) {
        auto c = kPage;
        change(c);
        return !caller_allowed(kContext, c);
    };
    EXPECT_TRUE(refused([](auto& c) { c.main_frame = false; }));
    EXPECT_TRUE(refused([](auto& c) { c.token_ok = false; }));
    EXPECT_TRUE(refused([](auto& c) { c.window_label = "other"; }));
    EXPECT_TRUE(
        refused([](auto& c) { c.origin = "http://localhost:1420"; })); // not a development build
    EXPECT_TRUE(refused([](auto& c) { c.origin = "qzapp://localhost.evil"; }));
    auto dev = kContext;
    // The flag alone makes the difference: the same localhost origin was refused above with the
    // unchanged context.
    dev.dev_build = true;
    auto vite = kPage;
    vite.origin = "http://localhost:1420";
    EXPECT_TRUE(caller_allowed(dev, vite));
}

TEST(Grants, OpenerScopeAndMailto) {
    for (const char* ok :
         {"https://a.example/x?y", "http://a", "mailto:a@b.c", "tel:+821012345678"})
        EXPECT_TRUE(in_opener_scope(kContext, ok)) << ok;
    // The scheme is matched as written, so upper case and a leading space both put an address out
    // of scope.
    for (const char* no : {"file:///etc/passwd", "qzapp://localhost/x", "javascript:alert(1)",
                           "HTTPS://a", "ftp://a", " https://a"})
        EXPECT_FALSE(in_opener_scope(kContext, no)) << no;
    // Only known fields survive: attach and the fragment go, while the order, the capital in
    // Subject and the %20 stay untouched.
    EXPECT_EQ(
        rebuild_mailto("mailto:a@b.c?Subject=hi&attach=/etc/passwd&body=x%20y&cc=c@d&bcc=e@f#frag"),
        "mailto:a@b.c?Subject=hi&body=x%20y&cc=c@d&bcc=e@f");
    // With no field left, the question mark goes too.
    EXPECT_EQ(rebuild_mailto("mailto:a@b.c?attachment=x"), "mailto:a@b.c");
    EXPECT_TRUE(glob_match("a*b*c", "aXXbYYc"));
    EXPECT_FALSE(glob_match("a*b", "aXXc"));
    EXPECT_TRUE(glob_match("main", "main"));
    // A pattern has to cover the whole text, so one without a star is plain equality.
    EXPECT_FALSE(glob_match("main", "main2"));
}

TEST(Grants, RouterServesGrantedShellCommandsOnly) {
    testing::AppFixture f;
    EXPECT_EQ(f.call(1, "plugin:window|minimize"), R"({"id":1,"ok":null})");
    EXPECT_EQ(f.platform_lines(), "{\"platform\":\"window_minimize\",\"label\":\"main\"}\n");
    EXPECT_EQ(f.call(2, "plugin:window|hide"),
              R"({"id":2,"err":"Command plugin:window|hide not allowed"})");
    EXPECT_EQ(f.call(3, "plugin:dialog|open"),
              R"({"id":3,"err":"Command plugin:dialog|open not allowed"})");
    // Granted but not served here (reads local files by a page-given path): unknown.
    EXPECT_EQ(f.call(4, "plugin:image|from_path", R"({"path":"/etc/passwd"})"),
              R"({"id":4,"err":"Command plugin:image|from_path not found"})");
    EXPECT_EQ(f.call(5, "plugin:webview|internal_toggle_devtools"),
              R"({"id":5,"err":"Command plugin:webview|internal_toggle_devtools not found"})");
    // The command itself is granted, so this refusal comes from the scope check on its url
    // argument and carries a different text.
    EXPECT_EQ(f.call(6, "plugin:opener|open_url", R"({"url":"file:///etc/passwd"})"),
              R"({"id":6,"err":"Not allowed to open url file:///etc/passwd"})");
    // The record is cumulative, so finding the single line from call 1 proves that calls 2 to 6
    // reached no platform function.
    EXPECT_EQ(f.platform_lines(), "{\"platform\":\"window_minimize\",\"label\":\"main\"}\n");
    EXPECT_EQ(f.call(7, "plugin:window|start_dragging", R"({"label":"other"})"),
              R"({"id":7,"err":"window not found"})");
}

TEST(Grants, ForeignCallersAreRefusedForEveryName) {
    testing::AppFixture f;
    // The caller is checked for app commands and plugin commands alike, and both get the same "not
    // allowed" reply.
    f.caller.main_frame = false;
    EXPECT_EQ(f.call(1, "build_info"), R"({"id":1,"err":"Command build_info not allowed"})");
    EXPECT_EQ(f.call(2, "plugin:window|minimize"),
              R"({"id":2,"err":"Command plugin:window|minimize not allowed"})");
    EXPECT_EQ(f.platform_lines(), "");
}

} // namespace
} // namespace qz::desktop
