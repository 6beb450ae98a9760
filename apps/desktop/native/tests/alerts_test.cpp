/*
 * Checks how icon pixels become a one-colour template and how the tray tooltip shows its count.
 * The conversion works in place on RGBA bytes: colour goes to black, and the strength of the red
 * moves into alpha. template_of applies the same rule to a whole icon.
 */
#include "alerts/alerts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qz::desktop::alerts {
namespace {

using Px = std::array<std::uint8_t, 4>;

TEST(Alerts, TemplateConversion) {
    struct Case {
        Px in, out;
    };
    // Red's excess over the smaller of green and blue, scaled so that 165 gives 255, multiplies
    // the old alpha. Row two: 200 - 100 = 100, 100 * 255 / 165 = 154, 154 * 200 / 255 = 120,
    // rounded down.
    const Case cases[] = {
        {{255, 0, 0, 255}, {0, 0, 0, 255}},
        {{200, 100, 120, 200}, {0, 0, 0, 120}}, // r = 100, f = 154
        {{128, 128, 128, 255}, {0, 0, 0, 0}},   // grey
        {{100, 0, 0, 255}, {0, 0, 0, 154}},
        {{165, 0, 0, 100}, {0, 0, 0, 100}},     // full strength from an excess of 165
        {{0, 255, 0, 255}, {0, 0, 0, 0}},       // green
        {{10, 20, 200, 255}, {0, 0, 0, 0}},     // red below the smaller of green and blue
        {{255, 255, 255, 255}, {0, 0, 0, 0}},   // white
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> px(c.in.begin(), c.in.end());
        to_template(px);
        EXPECT_EQ((Px{px[0], px[1], px[2], px[3]}), c.out)
            << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << "," << int(c.in[3]);
    }
}

TEST(Alerts, TemplateLeavesTrailingBytes) {
    // One whole pixel and three bytes over: the odd tail must come back unchanged.
    std::vector<std::uint8_t> px = {255, 0, 0, 255, 9, 8, 7};
    to_template(px);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{0, 0, 0, 255, 9, 8, 7}));
    const auto icon = template_of({1, 1, {200, 100, 120, 200}});
    EXPECT_EQ((std::tuple{icon.width, icon.height, icon.pixels}),
              (std::tuple{1u, 1u, std::vector<std::uint8_t>{0, 0, 0, 120}}));
}

TEST(Alerts, Tooltip) {
    EXPECT_EQ(tray_tooltip(0), "Norvale Kelvo");
    EXPECT_EQ(tray_tooltip(1), "Norvale Kelvo · 안 읽은 멘션·DM·주제 답글 1개");
    EXPECT_EQ(tray_tooltip(4294967295u), "Norvale Kelvo · 안 읽은 멘션·DM·주제 답글 4294967295개");
}

} // namespace
} // namespace qz::desktop::alerts
