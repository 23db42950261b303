#include "tools/PictureRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace oxu::tools {
namespace {

class PictureRendererTest : public ::testing::Test {
  protected:
    PictureRendererTest() {
        cells.fill(TextCell{0x20, 0x00});
        // Glyph 41h: its top row and its left column lit; C4h: its top row.
        font[0x41][0] = 0xFF;
        for (auto& row : font[0x41])
            row |= 0x80;
        font[0xC4][0] = 0xFF;
    }

    // The colour of pixel (x, y) within the cell at row, column (counted from 1).
    Rgb pixel(const RgbImage& image, int row, int column, int x, int y) const {
        return image.at((column - 1) * 9 + x, (row - 1) * 16 + y);
    }

    ScreenCells cells;
    Cp437Font font{};
};

TEST_F(PictureRendererTest, LitPixelsTakeTheForegroundTheOthersTheBackground) {
    cells[cellIndex(2, 3)] = {0x41, 0x4E};    // yellow on red
    cells[cellIndex(25, 80)] = {0x41, 0xC9};  // blink bit set: light blue on red
    cells[cellIndex(2, 5)] = {0xC4, 0x4E};    // a line-drawing glyph
    const RgbImage image = renderScreen(pictureScreen(cells), font);
    ASSERT_EQ(image.width(), 720);
    ASSERT_EQ(image.height(), 400);

    const Rgb yellow{255, 255, 85}, red{170, 0, 0}, lightBlue{85, 85, 255}, black{};
    // Cells of 9 x 16: the ninth column is the background but for glyphs C0h-DFh, where
    // it repeats the eighth.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool lit = x < 8 && (y == 0 || x == 0);
            ASSERT_EQ(pixel(image, 2, 3, x, y), lit ? yellow : red) << x << "," << y;
            ASSERT_EQ(pixel(image, 25, 80, x, y), lit ? lightBlue : red) << x << "," << y;
            ASSERT_EQ(pixel(image, 2, 5, x, y), y == 0 ? yellow : red) << x << "," << y;
        }
    EXPECT_EQ(pixel(image, 2, 2, 8, 15), black);
    EXPECT_EQ(pixel(image, 2, 4, 0, 0), black);
    EXPECT_EQ(pixel(image, 1, 3, 0, 15), black);
    EXPECT_EQ(pixel(image, 3, 3, 0, 0), black);

    // The hidden phase of the blink: the blinking cell shows only its red background.
    ScreenSnapshot hidden = pictureScreen(cells);
    hidden.blink.textShown = false;
    const RgbImage off = renderScreen(hidden, font);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(pixel(off, 25, 80, x, y), red) << x << "," << y;
            ASSERT_EQ(pixel(off, 2, 3, x, y), pixel(image, 2, 3, x, y)) << x << "," << y;
        }
}

TEST_F(PictureRendererTest, ColoursGoThroughThePaletteRegisters) {
    cells[cellIndex(10, 40)] = {0x41, 0x11};  // index 1 on index 1
    PaletteRegisters palette = platform::vgaDefaultPalette;
    palette[1] = 11;  // sky blue, as the marquee's pulse sets it
    ScreenSnapshot screen = pictureScreen(cells);
    screen.palette = palette;
    const RgbImage image = renderScreen(screen, font);
    EXPECT_EQ(pixel(image, 10, 40, 0, 0), (Rgb{0, 170, 255}));
    EXPECT_EQ(pixel(image, 10, 40, 4, 8), (Rgb{0, 170, 255}));
    EXPECT_EQ(pixel(image, 10, 41, 0, 0), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace oxu::tools
