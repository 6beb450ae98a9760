/*
 * Checks that baked answers nullopt when trimming leaves nothing.
 */
#include "update/update.hpp"

#include <gtest/gtest.h>

namespace qz::desktop::update {
namespace {

TEST(Baked, TrimsBlanksAndTrailingSlashes) {
    // Blanks go first: the slashes are trailing only after that.
    EXPECT_EQ(baked("  https://chat.example//  "), "https://chat.example");
    EXPECT_EQ(baked("https://chat.example/api/"), "https://chat.example/api");
    EXPECT_EQ(baked("///"), std::nullopt);
    EXPECT_EQ(baked("   "), std::nullopt);
    EXPECT_EQ(baked(""), std::nullopt);
    EXPECT_EQ(baked(std::nullopt), std::nullopt);
}

} // namespace
} // namespace qz::desktop::update
