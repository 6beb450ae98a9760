/*
 * Checks the line protocol between page and app in both directions. Incoming text goes through
 * parse_line and then decode_call, which yields a CallLine, a CallError or a BadLine; the encode
 * functions build the outgoing lines, compared here byte for byte. The last test follows a channel
 * from a call's arguments to the line that reaches the page.
 */
#include "commands/wire.hpp"
#include "support/app_fixture.hpp"

#include <gtest/gtest.h>

namespace qz::desktop::wire {
namespace {

// Lines given to this helper must be valid JSON, so that a refusal comes from decode_call; the
// limits test calls parse_line itself.
Decoded decode(std::string_view line) {
    auto doc = parse_line(line);
    EXPECT_TRUE(doc.has_value()) << line;
    return decode_call(*doc);
}

TEST(Wire, DecodesCallsWithArgumentsOrRawBodies) {
    auto d = decode(R"({"invoke":"x","id":7,"args":{"b":1,"a":2,"a":3}})");
    ASSERT_TRUE(std::holds_alternative<CallLine>(d));
    const auto& call = std::get<CallLine>(d);
    EXPECT_EQ(call.id, 7u);
    EXPECT_EQ(call.invoke, "x");
    const auto& args = std::get<protocol::json::Document>(call.payload);
    ASSERT_NE(args.find("a"), nullptr);
    EXPECT_EQ(args.find("a")->as_u64(), 3u); // the last of a repeated key

    // Having "bytes" instead of "args" selects the RawBody alternative. AAEC decodes to 0, 1, 2
    // and /w== to 255. The header is sent as x-offset and also found as X-Offset, so its lookup
    // ignores case.
    auto raw = decode(R"({"id":1,"invoke":"append_paste","bytes":"AAEC/w==","headers":{"x-offset":"0"}})");
    const auto& body = std::get<commands::RawBody>(std::get<CallLine>(raw).payload);
    EXPECT_EQ(body.bytes, (std::vector<std::uint8_t>{0, 1, 2, 255}));
    ASSERT_NE(body.header("X-Offset"), nullptr);
    EXPECT_EQ(*body.header("x-offset"), "0");

    // Absent "args" is an empty object.
    auto none = decode(R"({"id":2,"invoke":"build_info"})");
    EXPECT_TRUE(std::get<protocol::json::Document>(std::get<CallLine>(none).payload).root().is_object());
}

TEST(Wire, MalformedCalls) {
    // Exactly one of the two expected texts is set in a case, and the null one tells the loop
    // which alternative to demand.
    struct Case {
        const char* line;
        const char* bad_line;   // nobody to answer
        const char* call_error; // answered "invalid call: …"
    };
    // What separates the two kinds is the id: without an unsigned integer id no answer can be
    // addressed, so such a line is a BadLine. Once the id is readable, a fault elsewhere becomes a
    // CallError. "AA=" lacks a padding character and "A A=" contains a blank; neither is
    // tolerated.
    const Case cases[] = {
        {R"([1])", "not an object", nullptr},
        {R"({"invoke":"x"})", "no unsigned id", nullptr},
        {R"({"id":-1,"invoke":"x"})", "no unsigned id", nullptr},
        {R"({"id":"1","invoke":"x"})", "no unsigned id", nullptr},
        {R"({"id":1.5,"invoke":"x"})", "no unsigned id", nullptr},
        {R"({"id":1})", nullptr, "invoke must be a string"},
        {R"({"id":1,"invoke":"x","args":{},"bytes":""})", nullptr, "both args and bytes"},
        {R"({"id":1,"invoke":"x","bytes":"AA="})", nullptr, "bytes is not valid Base64"},
        {R"({"id":1,"invoke":"x","bytes":"A A="})", nullptr, "bytes is not valid Base64"},
        {R"({"id":1,"invoke":"x","bytes":"AA==","headers":{"a":1}})", nullptr, "headers must be an object of strings"},
    };
    for (const auto& c : cases) {
        auto d = decode(c.line);
        if (c.bad_line) {
            ASSERT_TRUE(std::holds_alternative<BadLine>(d)) << c.line;
            EXPECT_EQ(std::get<BadLine>(d).reason, c.bad_line);
        } else {
            ASSERT_TRUE(std::holds_alternative<CallError>(d)) << c.line;
            EXPECT_EQ(std::get<CallError>(d).reason, c.call_error);
        }
    }
}

TEST(Wire, LimitsOfALine) {
    // Nesting stops at the engine's depth limit; a line over 64 MiB is not parsed at all.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    auto d = parse_line(R"({"id":1,"invoke":"x","args":{"a":)" + deep + "}}");
    ASSERT_FALSE(d.has_value());
    EXPECT_NE(d.error().find("recursion limit exceeded"), std::string::npos) << d.error();
    // One byte over the limit. Blanks alone are no JSON either, so getting the size text shows
    // that the length is checked before parsing.
    std::string big(kMaxLineBytes + 1, ' ');
    EXPECT_EQ(parse_line(big).error(), "call larger than 64 MiB");
}

TEST(Wire, EncodesInTheAgreedKeyOrder) {
    // The result is spliced in as it stands: b stays ahead of a, and the slash in the script tag
    // gains no escape.
    EXPECT_EQ(encode_answer(3, commands::Answer::ok_json(R"({"b":1,"a":"</script>\""})")),
              R"({"id":3,"ok":{"b":1,"a":"</script>\""}})");
    // A text answer goes out under "err" and is escaped as a JSON string, unlike the ready JSON
    // above.
    EXPECT_EQ(encode_answer(3, commands::Answer::text("x\"y")), R"({"id":3,"err":"x\"y"})");
    EXPECT_EQ(encode_answer(3, commands::Answer::raw({1, 2, 3})), R"({"id":3,"bytes":"AQID"})");
    EXPECT_EQ(encode_blob(3, "qzapp://localhost/blob/1"), R"({"id":3,"blob":"qzapp://localhost/blob/1"})");
    EXPECT_EQ(encode_event("files://drag", "true"), R"({"event":"files://drag","payload":true})");
    // The channel id is passed as JSON text with its quotes, whereas encode_event takes a bare
    // name and quotes it.
    EXPECT_EQ(encode_channel(R"("k")", "[1]"), R"({"channel":"k","message":[1]})");
    EXPECT_EQ(encode_bad_line("no JSON"), R"({"id":null,"err":"bad line: no JSON"})");
}

TEST(Wire, ChannelArgumentsCarryMessagesToThePage) {
    testing::AppFixture f;
    commands::Call call{"qr_poll",
                        protocol::json::Document::parse(R"({"visibility":{"__channel":"c7"}})").value(),
                        commands::Resolver(1, f.page), f.page};
    commands::Args a(call);
    // The argument is an object whose __channel member holds the id c7. Testing the Args object
    // after this read makes the assertion cover the read as well.
    const auto ch = a.channel("visibility");
    ASSERT_TRUE(a);
    ch.send(R"(["7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2",true])");
    EXPECT_EQ(f.page->lines(),
              std::vector<std::string>{R"({"channel":"c7","message":["7f1f0a36-9a55-4c7e-8d3e-2a0b7ac0b1a2",true]})"});
}

} // namespace
} // namespace qz::desktop::wire
