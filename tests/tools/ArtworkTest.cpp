// The ZOVIVAV.DAT that the build compiles from art/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/PictureFile.h"

namespace oxu::tools {
namespace {

// Loads the built picture anew for each test, both as raw bytes for the header checks and as
// decoded cells.
class ArtworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("OXU_PICTURE");
        // A fatal failure in SetUp keeps the test body from running, so no test reads cells that
        // were not loaded.
        ASSERT_NE(path, nullptr) << "OXU_PICTURE names the built picture";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GE(file.size(), 7u);
        cells = decodePicture(file).cells;
    }

    // Row and column count from 1, as cellIndex expects.
    const TextCell& cell(int row, int column) const { return cells[cellIndex(row, column)]; }

    std::vector<std::uint8_t> file;
    ScreenCells cells;
};

TEST_F(ArtworkTest, IsAFullScreenForTheColourTextPage) {
    EXPECT_EQ(file.size(), 4007u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 7),
              (std::vector<std::uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
}

// The marquee pulses palette register 1: the picture has to use that index to join in.
TEST_F(ArtworkTest, UsesColourIndexOneSoThePulseShowsInThePicture) {
    int visibleInIndexOne = 0;
    for (const TextCell& c : cells) {
        // These three glyphs draw nothing in the foreground colour, so such a cell counts only
        // through its background.
        const bool foregroundShows = c.glyph != 0x20 && c.glyph != 0x00 && c.glyph != 0xFF;
        // The mask 7 drops the blink bit: attribute 0x9F gives 9, then background 1. A cell using
        // index 1 for both colours counts once.
        if ((foregroundShows && (c.attribute & 0x0F) == 1) || ((c.attribute >> 4) & 7) == 1)
            ++visibleInIndexOne;
    }
    EXPECT_GE(visibleInIndexOne, 40);
}

TEST_F(ArtworkTest, LeavesTheAnimationRowBetweenTheBarsBlankOnBlack) {
    for (int column = 4; column <= 76; ++column) {
        EXPECT_EQ(cell(21, column).glyph, 0x20) << "row 21, column " << column;
        // Only the background bits have to be 0; a blank shows no foreground, so its colour is
        // left free.
        EXPECT_EQ(cell(21, column).attribute & 0x70, 0) << "row 21, column " << column;
    }
}

TEST_F(ArtworkTest, NothingBlinks) {
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            EXPECT_EQ(cell(row, column).attribute & 0x80, 0) << row << "," << column;
}

}  // namespace
}  // namespace oxu::tools
