/*
 * Checks the command table and the answers the router gives. Some tests look names up directly and
 * see whether the entry has a synchronous or an asynchronous handler. The others send calls
 * through the app fixture and compare the whole JSON line, in which the call's id comes back with
 * either `ok` or `err`.
 */
#include "commands/dispatch.hpp"
#include "support/app_fixture.hpp"

#include <gtest/gtest.h>

#include <map>

namespace qz::desktop::commands {
namespace {

TEST(Dispatch, FindsOnlyWholeNames) {
    EXPECT_NE(find_command("build_info"), nullptr);
    // Near misses in letter case, outer spaces and length: folding case, trimming or comparing
    // prefixes would let some of them through.
    for (const char* name : {"Build_info", "BUILD_INFO", "build_info ", " build_info", "", "build_inf",
                             "build_infoo", "mobile_document_scan", "plugin:window|minimize"})
        EXPECT_EQ(find_command(name), nullptr) << name;
}

TEST(Dispatch, TableHoldsSixtyNamesFiveOfThemSynchronous) {
    const std::vector<std::string_view> sync = {"build_info", "choose_login_visibility", "p2p_cloud_cancel",
                                                "set_tray_unread", "open_notification_settings"};
    for (auto n : sync) {
        const auto* c = find_command(n);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_NE(c->sync, nullptr) << n;
    }
    // A lookup compares at most the names of one length.
    std::map<std::size_t, int> by_length;
    for (const char* n :
         {"login", "qr_start", "qr_poll", "restore_session", "last_server_url", "logout", "reconnect_now",
          "send_typing", "list_messages", "send_message", "edit_message", "delete_message", "api_call",
          "create_channel", "update_channel", "delete_channel", "open_dm", "list_webhooks", "create_webhook",
          "delete_webhook", "list_overwrites", "set_overwrite", "delete_overwrite", "voice_join", "create_user",
          "update_user", "set_user_roles", "create_bot", "create_role", "update_role", "delete_role",
          "client_config", "pick_files", "begin_paste", "append_paste", "preview_picked", "forget_files",
          "upload_picked", "download_attachment", "preview_document", "open_download", "reveal_download",
          "send_files", "p2p_receive", "p2p_shared", "p2p_unshare", "p2p_restart", "p2p_upload",
          "p2p_cloud_receive", "cancel_transfer", "notification_status", "test_notification", "check_update",
          "install_update", "save_org_export"}) {
        const auto* c = find_command(n);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_NE(c->async, nullptr) << n;
        ++by_length[std::string_view(n).size()];
    }
    for (auto n : sync)
        ++by_length[n.size()];
    int total = 0;
    for (const auto& [len, count] : by_length) {
        // Bounds the work of one lookup: at most ten listed names share a length, and `login` is
        // alone with five characters.
        EXPECT_LE(count, 10) << len;
        total += count;
    }
    // The sum is 55 asynchronous plus 5 synchronous names from the lists above, so a new command
    // means changing a list and this number together.
    EXPECT_EQ(total, 60);
}

TEST(Dispatch, UnknownNamesAnswerNotFound) {
    testing::AppFixture f;
    EXPECT_EQ(f.call(1, "Build_info"), R"({"id":1,"err":"Command Build_info not found"})");
    // The name is echoed untrimmed, hence two spaces before "not". The error is a bare string
    // here, while a command's own error can be an object with a code, as client_config shows
    // below.
    EXPECT_EQ(f.call(2, "build_info "), R"({"id":2,"err":"Command build_info  not found"})");
    EXPECT_EQ(f.call(3, ""), R"({"id":3,"err":"Command  not found"})");
    EXPECT_EQ(f.call(4, "mobile_document_scan", R"({"limit":1})"),
              R"({"id":4,"err":"Command mobile_document_scan not found"})");
}

TEST(Dispatch, BuildInfoAndSignedOutRows) {
    testing::AppFixture f;
    // With only the default server set, update_server answers the same address; once it is reset,
    // both are null.
    f.settings.default_server = "https://chat.example";
    EXPECT_EQ(f.call(1, "build_info"),
              R"({"id":1,"ok":{"version":"1.7.0","default_server":"https://chat.example","update_server":"https://chat.example"}})");
    f.settings.default_server.reset();
    EXPECT_EQ(f.call(2, "build_info"), R"({"id":2,"ok":{"version":"1.7.0","default_server":null,"update_server":null}})");
    // Nobody is signed in, yet this call and the next two succeed with an empty list or null;
    // client_config is the one that demands a session.
    EXPECT_EQ(f.call(3, "p2p_shared"), R"({"id":3,"ok":[]})");
    EXPECT_EQ(f.call(4, "reconnect_now"), R"({"id":4,"ok":null})");
    EXPECT_EQ(f.call(5, "send_typing", R"({"channelId":"7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2"})"), R"({"id":5,"ok":null})");
    EXPECT_EQ(f.call(6, "client_config"), R"({"id":6,"err":{"code":"unauthorized","message":"로그인이 필요합니다"}})");
    EXPECT_EQ(f.call(7, "last_server_url"), R"({"id":7,"ok":null})");
}

} // namespace
} // namespace qz::desktop::commands
