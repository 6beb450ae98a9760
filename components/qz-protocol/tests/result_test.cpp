/*
 * Exercises qz::Result with a plain value, a move-only value and void, on both the success and the
 * error side.
 */
#include "qz/protocol/result.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

qz::Result<int, std::string> half(int n) {
    if (n % 2 != 0)
        return qz::unexpected(std::string("odd"));
    return n / 2;
}

TEST(Result, CarriesValueOrError) {
    auto ok = half(8);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 4);
    auto bad = half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "odd");
    EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, MovesOnlyValues) {
    qz::Result<std::unique_ptr<int>, std::string> r = std::make_unique<int>(7);
    ASSERT_TRUE(r);
    // A unique_ptr cannot be copied, so value() has to be called on an rvalue to move the pointer
    // out.
    auto p = std::move(r).value();
    EXPECT_EQ(*p, 7);
    qz::Result<void, std::string> v;
    EXPECT_TRUE(v);
    qz::Result<void, std::string> e = qz::unexpected(std::string("no"));
    EXPECT_EQ(e.error(), "no");
}

} // namespace
