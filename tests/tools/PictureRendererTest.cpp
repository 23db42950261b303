#include "tools/PictureRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tools/EgaColour.h"

namespace oxu::tools {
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
        EXPECT_EQ(egaToRgb(defaultVgaPalette[i]), expected[i]) << i;
}

class PictureRendererTest : public ::testing::Test {
  protected:
    PictureRendererTest() {
        cells.fill(PictureCell{0x20, 0x00});
        // Glyph 41h: its top row and its left column lit.
        font[0x41][0] = 0xFF;
        for (auto& row : font[0x41])
            row |= 0x80;
    }

    // The colour of pixel (x, y) within the cell at row, column (counted from 1).
    Rgb pixel(const RgbImage& image, int row, int column, int x, int y) const {
        return image.at((column - 1) * 8 + x, (row - 1) * 16 + y);
    }

    ScreenCells cells;
    Cp437Font font{};
};

TEST_F(PictureRendererTest, LitPixelsTakeTheForegroundTheOthersTheBackground) {
    cells[cellIndex(2, 3)] = {0x41, 0x4E};    // yellow on red
    cells[cellIndex(25, 80)] = {0x41, 0xC9};  // blink bit set: light blue on red
    const RgbImage image = renderScreen(cells, font);
    ASSERT_EQ(image.width(), 640);
    ASSERT_EQ(image.height(), 400);

    const Rgb yellow{255, 255, 85}, red{170, 0, 0}, lightBlue{85, 85, 255}, black{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool lit = y == 0 || x == 0;
            ASSERT_EQ(pixel(image, 2, 3, x, y), lit ? yellow : red) << x << "," << y;
            ASSERT_EQ(pixel(image, 25, 80, x, y), lit ? lightBlue : red) << x << "," << y;
        }
    EXPECT_EQ(pixel(image, 2, 2, 7, 15), black);
    EXPECT_EQ(pixel(image, 2, 4, 0, 0), black);
    EXPECT_EQ(pixel(image, 1, 3, 0, 15), black);
    EXPECT_EQ(pixel(image, 3, 3, 0, 0), black);
}

TEST_F(PictureRendererTest, ColoursGoThroughThePaletteRegisters) {
    cells[cellIndex(10, 40)] = {0x41, 0x11};  // index 1 on index 1
    PaletteRegisters palette = defaultVgaPalette;
    palette[1] = 11;  // sky blue, as the marquee's pulse sets it
    const RgbImage image = renderScreen(cells, font, palette);
    EXPECT_EQ(pixel(image, 10, 40, 0, 0), (Rgb{0, 170, 255}));
    EXPECT_EQ(pixel(image, 10, 40, 4, 8), (Rgb{0, 170, 255}));
    EXPECT_EQ(pixel(image, 10, 41, 0, 0), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace oxu::tools
