// Transfer events: "kind" first, each kind with only its own fields, in their order, and the
// carrier that hands the text to the desktop shell.
#include "qz/protocol/transfer.hpp"

#include <gtest/gtest.h>

namespace qz::protocol::transfer {
namespace {

// The parse result is dereferenced without a check, so the text must be a well-formed UUID. The
// constants below call this while the program starts, before any test runs.
Uuid id(const char* text) { return *parse_uuid(text); }

const Uuid kId = id("0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51");
const Uuid kPeer = id("7c9e6679-7425-40de-944b-e07fc1f90ae7");
const Uuid kFile = id("16fd2706-8baf-433b-82eb-8c7fada847da");

// A macro, not a constant, because the expected texts paste it between raw string literals, and
// only literals are joined by the compiler. It must spell the same UUID as kId.
#define ID_TEXT "0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51"

// A missing peer is written as null, not left out. The largest 64-bit total, 18446744073709551615,
// keeps all its digits. In the failed case the raw literal holds backslash-quote and backslash-n
// as two characters each, so it checks the escaping, while the Korean text passes through
// unescaped.
TEST(TransferEvent, WrittenWithKindFirst) {
    const struct {
        TransferEvent event;
        const char* want;
    } cases[] = {
        {Started{kId, TransferMode::p2p, TransferDirection::receive, "보고서 v2.pdf", 1048576, kPeer,
                 kFile},
         R"({"kind":"started","id":")" ID_TEXT R"(","mode":"p2p","direction":"receive","filename":"보고서 v2.pdf","total":1048576,"peer":"7c9e6679-7425-40de-944b-e07fc1f90ae7","file_id":"16fd2706-8baf-433b-82eb-8c7fada847da"})"},
        {Started{kId, TransferMode::server, TransferDirection::send, "a", 0, std::nullopt, kFile},
         R"({"kind":"started","id":")" ID_TEXT R"(","mode":"server","direction":"send","filename":"a","total":0,"peer":null,"file_id":"16fd2706-8baf-433b-82eb-8c7fada847da"})"},
        {Progress{kId, 512, 18446744073709551615ULL},
         R"({"kind":"progress","id":")" ID_TEXT R"(","bytes":512,"total":18446744073709551615})"},
        {Route{kId, TransferRoute::relay}, R"({"kind":"route","id":")" ID_TEXT R"(","route":"relay"})"},
        {Completed{kId}, R"({"kind":"completed","id":")" ID_TEXT R"("})"},
        {Failed{kId, "상대가 \"거절\"했습니다\n"},
         R"({"kind":"failed","id":")" ID_TEXT R"(","error":"상대가 \"거절\"했습니다\n"})"},
        {Cancelled{kId}, R"({"kind":"cancelled","id":")" ID_TEXT R"("})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::to_json(c.event), c.want);
        EXPECT_EQ(transfer_id(c.event), kId);
    }
}

TEST(TransferEvent, CarrierKeepsNameAndText) {
    const auto carried = carry("transfer://event", Progress{kId, 1, 2});
    EXPECT_EQ(carried.name, "transfer://event");
    EXPECT_EQ(carried.payload, R"({"kind":"progress","id":")" ID_TEXT R"(","bytes":1,"total":2})");
}

// A mode is read from a plain string or from an object whose single key is the name and whose
// value is null. Names are case-sensitive, so "P2P" is refused, and the message quotes it as
// given.
TEST(TransferMode, ReadsItsTwoNames) {
    EXPECT_EQ(json::from_text<TransferMode>(R"("p2p")").value(), TransferMode::p2p);
    EXPECT_EQ(json::from_text<TransferMode>(R"({"server":null})").value(), TransferMode::server);
    auto bad = json::from_text<TransferMode>(R"("P2P")");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "unknown variant `P2P`, expected `server` or `p2p`");
}

} // namespace
} // namespace qz::protocol::transfer
