// The colours of the palette values and what a mode set loads.
#include "platform/pc/EgaPalette.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace oxu::platform {
namespace {

TEST(EgaColour, TwoThirdsAndOneThirdBitsGiveTheFourLevels) {
    struct Case {
        std::uint8_t value;
        Rgb rgb;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},
        {1, {0, 0, 170}},
        {9, {0, 0, 255}},
        {3, {0, 170, 170}},
        {15, {170, 170, 255}},
        {20, {170, 85, 0}},
        {7, {170, 170, 170}},
        {56, {85, 85, 85}},
        {57, {85, 85, 255}},
        {36, {255, 0, 0}},
        {62, {255, 255, 85}},
        {63, {255, 255, 255}},
        {0xC0 | 20, {170, 85, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(egaToRgb(c.value), c.rgb) << int(c.value);
}

TEST(EgaColour, DefaultPaletteGivesTheSixteenTextColours) {
    const Rgb expected[16] = {
        {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
        {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
        {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
        {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(egaToRgb(vgaDefaultPalette[i]), expected[i]) << i;
}

}  // namespace
}  // namespace oxu::platform
