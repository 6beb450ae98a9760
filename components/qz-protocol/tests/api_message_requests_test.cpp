// Message bodies: empty lists and unset ids still written, nested records in their own forms.
#include "qz/protocol/api_message_requests.hpp"

#include <gtest/gtest.h>

namespace qz::protocol::api {
namespace {

#define U1 "0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51"
#define U2 "7c9e6679-7425-40de-944b-e07fc1f90ae7"

TEST(CreateMessageRequest, EveryKeyAlwaysWritten) {
    CreateMessageRequest plain;
    plain.content = "안녕하세요";
    EXPECT_EQ(json::to_json(plain),
              R"({"content":"안녕하세요","embeds":[],"reply_to":null,"attachment_ids":[],"p2p_files":[],"thread_id":null,"also_in_channel":false,"buttons":[]})");

    CreateMessageRequest full;
    full.content = "파일";
    full.embeds.emplace_back().title = "제목";
    full.reply_to = *parse_uuid(U1);
    full.attachment_ids = {*parse_uuid(U2)};
    auto& offer = full.p2p_files.emplace_back();
    offer.offer_id = *parse_uuid(U2);
    offer.filename = "보고서.pdf";
    offer.content_type = "application/pdf";
    offer.size = 18446744073709551615ULL;
    full.thread_id = *parse_uuid(U2);
    full.also_in_channel = true;
    full.buttons.emplace_back().label = "확인";
    EXPECT_EQ(json::to_json(full),
              R"({"content":"파일","embeds":[)" + json::to_json(full.embeds[0]) +
                  R"(],"reply_to":")" U1 R"(","attachment_ids":[")" U2 R"("],"p2p_files":[)" +
                  json::to_json(offer) + R"(],"thread_id":")" U2
                  R"(","also_in_channel":true,"buttons":[)" + json::to_json(full.buttons[0]) +
                  "]}");
}

TEST(UpdateMessageRequest, ContentOnlyEditWritesNullLists) {
    UpdateMessageRequest edit;
    edit.content = "고침";
    EXPECT_EQ(json::to_json(edit), R"({"content":"고침","embeds":null,"buttons":null})");
    edit.embeds.emplace();
    EXPECT_EQ(json::to_json(edit), R"({"content":"고침","embeds":[],"buttons":null})");
}

} // namespace
} // namespace qz::protocol::api
