/*
 * Checks the picture file format both ways: a 7-byte header with segment, offset and length, then
 * glyph and attribute bytes in turn. A patterned screen is encoded once and cut, extended or given
 * a new header, so that each expected cell can be worked out from the same source. Data that is
 * too short or too long still decodes, while a short header or a wrong address throws.
 */
#include "tools/PictureFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

// Both bytes wrap at 256: cell 0 is (0, 1), cell 1 is (7, 14). Neighbouring cells differ, so data
// shifted by a cell or with its bytes swapped would not compare equal.
ScreenCells patternedCells() {
    ScreenCells cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = TextCell{std::uint8_t(i * 7), std::uint8_t(i * 13 + 1)};
    return cells;
}

// Each 16-bit value goes low byte first, the cast dropping the high part: length 4100 is 1004h,
// stored as 04h, 10h.
std::vector<std::uint8_t> header(std::uint16_t segment, std::uint16_t offset,
                                 std::uint16_t length) {
    return {0xFD,
            std::uint8_t(segment),
            std::uint8_t(segment >> 8),
            std::uint8_t(offset),
            std::uint8_t(offset >> 8),
            std::uint8_t(length),
            std::uint8_t(length >> 8)};
}

TEST(ScreenPicture, DecodesWhatItEncodes) {
    const ScreenCells cells = patternedCells();
    const DecodedPicture picture = decodePicture(encodePicture(cells));
    EXPECT_EQ(picture.cells, cells);
    EXPECT_EQ(picture.bytesAnnounced, 4000u);
    EXPECT_EQ(picture.bytesPresent, 4000u);
}

TEST(ScreenPicture, FillsOnlyWhatTheFileReachesAndLeavesTheRestBlank) {
    const std::vector<std::uint8_t> full = encodePicture(patternedCells());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::size_t cellsShown;  // cells taken from the data, both bytes
        bool halfCell;           // the next cell has its glyph but not its attribute
        std::size_t present;
    };
    std::vector<std::uint8_t> announcedButShort = full;
    announcedButShort.resize(7 + 2000);
    std::vector<std::uint8_t> threeBytes = header(0xB800, 0, 3);
    // Three data bytes are the whole of cell 0 and the glyph of cell 1.
    threeBytes.insert(threeBytes.end(), full.begin() + 7, full.begin() + 10);
    std::vector<std::uint8_t> pastThePage = header(0xB800, 0, 4100);
    pastThePage.insert(pastThePage.end(), full.begin() + 7, full.end());
    // The page takes 4000 bytes, so the last 100, all 41h, must reach no cell yet still count as
    // present.
    pastThePage.resize(7 + 4100, 0x41);
    const Case cases[] = {
        {"length 0", header(0xB800, 0, 0), 0, false, 0},
        {"4000 announced, 2000 present", announcedButShort, 1000, false, 2000},
        {"odd length", threeBytes, 1, true, 3},
        {"4100 bytes, past the page", pastThePage, 2000, false, 4100},
    };
    const ScreenCells source = patternedCells();
    for (const Case& c : cases) {
        const DecodedPicture picture = decodePicture(c.file);
        EXPECT_EQ(picture.bytesPresent, c.present) << c.what;
        for (std::size_t i = 0; i < screenCellCount; ++i) {
            TextCell expected{};
            if (i < c.cellsShown) expected = source[i];
            // Only the glyph is replaced, so the half cell must keep the default attribute.
            if (c.halfCell && i == c.cellsShown) expected.glyph = source[i].glyph;
            ASSERT_EQ(picture.cells[i], expected) << c.what << ", cell " << i;
        }
    }
}

TEST(ScreenPicture, RefusesAFileShorterThanItsHeaderOrAimedElsewhere) {
    EXPECT_THROW(decodePicture(std::vector<std::uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00}), ToolError);
    EXPECT_THROW(decodePicture(header(0xB000, 0, 0)), ToolError);
    EXPECT_THROW(decodePicture(header(0xB800, 0x0010, 0)), ToolError);
}

}  // namespace
}  // namespace oxu::tools
