/*
 * Checks generated version 4 and version 7 UUIDs: their fixed bits, the clock reading inside
 * version 7, and the absence of repeats.
 */
#include "qz/protocol/uuid.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <set>

namespace qz::protocol {
namespace {

std::uint64_t unix_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

TEST(UuidGen, VersionAndVariantBits) {
    for (int i = 0; i < 64; ++i) {
        const Uuid v4 = uuid_v4();
        const Uuid v7 = uuid_v7();
        EXPECT_EQ(v4.bytes[6] >> 4, 4);
        EXPECT_EQ(v7.bytes[6] >> 4, 7);
        // The top two bits of byte 8 must be binary 10, which is 2.
        EXPECT_EQ(v4.bytes[8] >> 6, 2);
        EXPECT_EQ(v7.bytes[8] >> 6, 2);
        const std::string text = to_string(v7);
        EXPECT_EQ(text.size(), 36u);
        // Eight digits, a hyphen, four digits and a hyphen put the version digit at index 14.
        EXPECT_EQ(text[14], '7');
    }
}

TEST(UuidGen, Version7CarriesTheClockInMilliseconds) {
    const auto before = unix_ms();
    const Uuid id = uuid_v7();
    const auto after = unix_ms();
    std::uint64_t t = 0;
    // The first 48 bits hold the time, highest byte first.
    for (int i = 0; i < 6; ++i)
        t = (t << 8) | id.bytes[i];
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
}

TEST(UuidGen, NoRepeats) {
    std::set<Uuid> seen;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_TRUE(seen.insert(uuid_v4()).second);
        EXPECT_TRUE(seen.insert(uuid_v7()).second);
    }
}

} // namespace
} // namespace qz::protocol
