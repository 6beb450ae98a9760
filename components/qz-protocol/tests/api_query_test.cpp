#include "qz/protocol/api_query.hpp"
#include "qz/protocol/url.hpp"

#include <gtest/gtest.h>

namespace qz::protocol::api {
namespace {

Uuid id(std::uint8_t last) {
    Uuid u;
    u.bytes = {0x01, 0x93, 0xA1, 0xB2, 0xC3, 0xD4, 0x7E, 0x5F,
               0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, last};
    return u;
}

std::string attached(const QueryPairs& pairs) {
    auto url = Url::parse("https://h/api/v1/channels/c/messages");
    url->append_query_pairs(pairs);
    return url->href();
}

TEST(ListMessagesQuery, Windows) {
    const std::string base = "https://h/api/v1/channels/c/messages";
    struct Case {
        ListMessagesQuery query;
        std::string href;
    } cases[] = {
        {{}, base},
        {{.limit = 50}, base + "?limit=50"},
        {{.before = id(0x5B), .limit = 50},
         base + "?before=0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b&limit=50"},
        {{.before = id(1), .after = id(2), .around = id(3), .limit = 50},
         base + "?before=0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a01"
                "&after=0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a02"
                "&around=0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a03&limit=50"},
        {{.around = id(3)}, base + "?around=0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a03"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attached(query_pairs(c.query)), c.href);
}

TEST(UploadQuery, NamesStayOnePair) {
    const std::string base = "https://h/api/v1/channels/c/messages";
    EXPECT_EQ(attached(query_pairs(UploadQuery{"보고서 v1&2=+.pdf"})),
              base + "?filename=%EB%B3%B4%EA%B3%A0%EC%84%9C+v1%262%3D%2B.pdf");
    EXPECT_EQ(attached(query_pairs(UploadQuery{""})), base + "?filename=");
    EXPECT_EQ(attached(query_pairs(UploadQuery{"a b.txt"})), base + "?filename=a+b.txt");
}

} // namespace
} // namespace qz::protocol::api
