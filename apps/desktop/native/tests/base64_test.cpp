#include "base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qz::desktop::base64 {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, CanonicalTextsDecodeAndRoundTrip) {
    for (std::string_view plain : {"", "A", "AB", "ABC", "ABCD", "\xff\xfe\x00\x01"}) {
        const auto text = encode(bytes(plain));
        EXPECT_EQ(decode(text), bytes(plain)) << text;
    }
    for (std::size_t n = 0; n < 8; ++n) {
        std::vector<std::uint8_t> high(n);
        for (std::size_t i = 0; i < n; ++i) high[i] = static_cast<std::uint8_t>(0xf0 + i);
        EXPECT_EQ(decode(encode(high)), high) << n;
    }
    EXPECT_EQ(encode(bytes("A")), "QQ==");
    EXPECT_EQ(decode("+/+/"), (std::vector<std::uint8_t>{0xfb, 0xff, 0xbf}));
}

TEST(Base64, EveryNonCanonicalFormIsRefused) {
    for (std::string_view text : {
             "A", "AA", "AAA", // not whole groups
             "AA=A", "=AAA", // padding inside a group
             "AA\n=",    // a line end inside the padding
             "QQ",       // padding left out
             "QQ=",      // padding short
             "QQ==\n",   // a line end
             " QQ==",    // white space
             "Q Q==",    // white space inside
             "QR==",     // non-zero bits after the last byte (one byte)
             "QUJ=",     // non-zero bits after the last byte (two bytes)
             "Q===",     // too much padding
             "====",     // nothing but padding
             "QQ==QQ==", // padding before the end
             "QQ-_",     // the URL-safe alphabet
             "QUJD\x80", // a byte outside the alphabet
         })
        EXPECT_EQ(decode(text), std::nullopt) << text;
}

} // namespace
} // namespace qz::desktop::base64
