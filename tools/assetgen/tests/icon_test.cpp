/*
 * Checks single pixels of a 32-pixel icon and fixed byte positions in a small PNG.
 */
#include "icon.hpp"

#include <algorithm>
#include <gtest/gtest.h>

using namespace qz::assetgen;

TEST(Icon, ThirtyTwoSquareRgbaWithClearCornersAndATemplateShape) {
    const auto px = draw_icon(32);
    ASSERT_EQ(px.size(), 4096u);
    EXPECT_EQ(px[3], 0) << "corner is transparent";
    const auto at = [&](int x, int y) {
        return &px[(static_cast<std::size_t>(y) * 32 + x) * 4];
    };
    // The badge is opaque red, the glyph white: the tray's monochrome image keeps red excess only.
    const std::uint8_t* badge = at(26, 16);
    EXPECT_EQ(badge[3], 255);
    // Pure badge colour gives 224 - 49 = 175, so the limit leaves a margin of 10.
    EXPECT_GT(badge[0] - std::min(badge[1], badge[2]), 165);
    const std::uint8_t* stem = at(10, 16);
    EXPECT_EQ(stem[0], 255);
    EXPECT_EQ(stem[1], 255);
}

TEST(Icon, PngHeaderNamesSizeAndRgba) {
    const std::string png = encode_png(draw_icon(4), 4, 4);
    // 33 bytes are the 8-byte signature plus the IHDR chunk: length 4, type 4, data 13, CRC 4.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\4\0\0\0\4", 8));
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    // IEND carries no data, so its type stands just before the final 4-byte CRC.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    EXPECT_THROW(encode_png({1, 2, 3}, 4, 4), std::invalid_argument);
}
