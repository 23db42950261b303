// The rasteriser: every draw leaves the dots a VGA shows for the page (held against a
// model of the display written out here), draws again only the cells that changed and
// tells where, and tells a palette change apart with the cells that show it.
#include "platform/pc/VgaRaster.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "platform/pc/Cp437Glyphs.h"

namespace oxu::platform {
namespace {

// Glyphs: 'A' a left half, 'B' a top half, DBh full, C4h a line across the middle;
// the others blank.
GlyphTable testGlyphs() {
    GlyphTable table{};
    for (auto& line : table['A'])
        line = 0xF0;
    for (int line = 0; line < 8; ++line)
        table['B'][std::size_t(line)] = 0xFF;
    for (auto& line : table[0xDB])
        line = 0xFF;
    table[0xC4][7] = table[0xC4][8] = 0xFF;
    return table;
}

const GlyphTable glyphs = testGlyphs();

// The display as this test has it: 8 x 16 glyphs in cells 9 dots wide, whose ninth dot
// repeats the eighth for the glyphs C0h-DFh and is the background for the others; the
// BIOS underline cursor on lines 13 and 14, across the whole cell.
constexpr int dotsAcross = 9;

// Whether dot x (0-8) of a line of a glyph whose 8 dots are `line` is lit.
bool litDot(std::uint8_t glyph, std::uint8_t line, int x) {
    if (x < 8) return (line >> (7 - x)) & 1;
    return glyph >= 0xC0 && glyph <= 0xDF && (line & 1);
}

struct Page {
    ScreenSnapshot screen;
    Page(int columns, int rows) {
        screen.columns = columns;
        screen.rows = rows;
        screen.cells.assign(std::size_t(columns * rows), TextCell{' ', 0x07});
        screen.cursorShape = CursorShape::fromWord(0x2000);  // hidden
    }
    void set(int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
        screen.cells[std::size_t(row * screen.columns + column)] = {glyph, attribute};
    }
    void showCursor(int row, int column) {
        screen.cursor = {std::uint8_t(row), std::uint8_t(column)};
        screen.cursorShape = CursorShape{6, 7};
    }
};

// The index of dot (x, y) of a cell as the display shows it.
std::uint8_t modelDot(const ScreenSnapshot& s, int row, int column, int x, int y) {
    const TextCell& cell = s.cells[std::size_t(row * s.columns + column)];
    const std::uint8_t foreground = cell.attribute & 0x0F, background = (cell.attribute >> 4) & 7;
    const bool hidden = (cell.attribute & 0x80) && !s.blink.textShown;
    if (s.cursorShape.visible() && s.blink.cursorShown && s.cursor.row == row &&
        s.cursor.column == column && (y == 13 || y == 14))
        return s.palette[foreground] == s.palette[background] ? 7 : foreground;
    const bool lit = litDot(cell.glyph, glyphs[cell.glyph][std::size_t(y)], x);
    return lit && !hidden ? foreground : background;
}

void expectModel(const VgaRaster& raster, const ScreenSnapshot& s) {
    ASSERT_EQ(raster.width(), s.columns * dotsAcross);
    ASSERT_EQ(raster.height(), s.rows * 16);
    for (int row = 0; row < s.rows; ++row)
        for (int column = 0; column < s.columns; ++column)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < dotsAcross; ++x)
                    ASSERT_EQ(raster.at(column * dotsAcross + x, row * 16 + y),
                              modelDot(s, row, column, x, y))
                        << "cell " << row << "," << column << " dot " << x << "," << y;
}

// The rectangle of the cells of a row from `first` to `last`.
DotRectangle cells(int row, int first, int last) {
    return {first * dotsAcross, row * 16, (last - first + 1) * dotsAcross, 16};
}

std::vector<DotRectangle> list(std::span<const DotRectangle> rectangles) {
    return {rectangles.begin(), rectangles.end()};
}

// The character generator's own glyphs in 9-dot cells: the eight dots of each line as
// the font has them, and the ninth as the rule gives it.
TEST(VgaRaster, TheNinthDotRepeatsTheEighthForTheLineDrawingGlyphsOnly) {
    struct Case {
        std::uint8_t glyph;
        bool ninthLitSomewhere;  // what the rule makes of the font's glyph
    };
    const Case cases[] = {
        {0xC4, true},   // light horizontal: the line joins the next cell's
        {0xC0, true},   // light up and right, the first of the range
        {0xCD, true},   // double horizontal
        {0xDB, true},   // full block: nine dots wide
        {0xDF, true},   // upper half block, the last of the range
        {0xB0, false},  // light shade: the VGA's gap between cells
        {0xB3, false},  // light vertical, below the range
        {0xBF, false},  // light down and left: its line ends in the glyph
        {0xE0, false},  // alpha, just past the range
        {'A', false},
    };
    Page page(int(std::size(cases)), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        page.set(0, int(i), cases[i].glyph, 0x1E);  // yellow on blue
    VgaRaster raster(cp437Glyphs);
    raster.draw(page.screen);
    ASSERT_EQ(raster.width(), int(std::size(cases)) * 9);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::uint8_t glyph = cases[i].glyph;
        SCOPED_TRACE(::testing::Message() << std::hex << int(glyph) << "h");
        bool ninthLit = false;
        for (int y = 0; y < 16; ++y) {
            const std::uint8_t line = cp437Glyphs[glyph][std::size_t(y)];
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(raster.at(int(i) * 9 + x, y), (line >> (7 - x)) & 1 ? 14 : 1)
                    << "dot " << x << "," << y;
            const bool lineGraphics = glyph >= 0xC0 && glyph <= 0xDF;
            ASSERT_EQ(raster.at(int(i) * 9 + 8, y), lineGraphics && (line & 1) ? 14 : 1)
                << "ninth dot of line " << y;
            ninthLit = ninthLit || raster.at(int(i) * 9 + 8, y) == 14;
        }
        EXPECT_EQ(ninthLit, cases[i].ninthLitSomewhere);
    }
    // The full block fills its cell; the shade leaves the ninth column background.
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(raster.at(3 * 9 + 8, y), 14) << y;
        EXPECT_EQ(raster.at(5 * 9 + 8, y), 1) << y;
    }
}

TEST(VgaRaster, DrawsTheDisplaysDotsAndAgainOnlyTheCellsThatChanged) {
    Page page(6, 3);
    page.set(0, 0, 'A', 0x1E);
    page.set(1, 5, 'B', 0x4F);
    page.set(2, 2, 0xC4, 0x0A);
    VgaRaster raster(glyphs);
    const RasterChanges first = raster.draw(page.screen);
    EXPECT_EQ(list(first.redrawn), (std::vector{cells(0, 0, 5), cells(1, 0, 5), cells(2, 0, 5)}));
    EXPECT_EQ(first.recoloured, allRegisters);
    EXPECT_EQ(list(first.changed), list(first.redrawn));
    expectModel(raster, page.screen);

    const RasterChanges same = raster.draw(page.screen);
    EXPECT_TRUE(same.redrawn.empty() && same.changed.empty() && same.recoloured == 0);

    // Three cells of row 1, two of them side by side, and one of row 2.
    page.set(1, 1, 'A', 0x07);
    page.set(1, 2, 'B', 0x07);
    page.set(1, 4, 0xDB, 0x02);
    page.set(2, 5, 'B', 0x30);
    const RasterChanges next = raster.draw(page.screen);
    EXPECT_EQ(list(next.redrawn), (std::vector{cells(1, 1, 2), cells(1, 4, 4), cells(2, 5, 5)}));
    EXPECT_EQ(next.recoloured, 0);
    EXPECT_EQ(list(next.changed), list(next.redrawn));
    expectModel(raster, page.screen);

    // Another glyph where glyph and background take one index looks the same.
    page.set(0, 3, ' ', 0x11);
    raster.draw(page.screen);
    page.set(0, 3, 'A', 0x11);
    EXPECT_TRUE(raster.draw(page.screen).redrawn.empty());

    // A page of another size is drawn whole; so is the next draw after forget().
    Page wider(8, 2);
    wider.set(1, 7, 'A', 0x0C);
    EXPECT_EQ(list(raster.draw(wider.screen).redrawn),
              (std::vector{cells(0, 0, 7), cells(1, 0, 7)}));
    expectModel(raster, wider.screen);
    raster.forget();
    const RasterChanges again = raster.draw(wider.screen);
    EXPECT_EQ(list(again.redrawn), (std::vector{cells(0, 0, 7), cells(1, 0, 7)}));
    EXPECT_EQ(again.recoloured, allRegisters);
}

TEST(VgaRaster, APaletteChangeRedrawsNothingAndNamesTheCellsThatShowTheRegister) {
    Page page(6, 3);
    page.set(0, 1, 'A', 0x01);   // its glyph in index 1
    page.set(2, 4, ' ', 0x17);   // its background in index 1
    page.set(1, 2, ' ', 0x01);   // index 1 as the foreground of a blank: not shown
    page.set(1, 3, 0xDB, 0x81);  // a blinking full block in index 1
    page.set(1, 4, 'A', 0x08);   // another index
    page.set(1, 5, 'A', 0x08);
    VgaRaster raster(glyphs);
    raster.draw(page.screen);
    EXPECT_EQ(list(raster.cellsShowing(1u << 1)),
              (std::vector{cells(0, 1, 1), cells(1, 3, 3), cells(2, 4, 4)}));

    page.screen.palette[1] = 11;
    const RasterChanges pulse = raster.draw(page.screen);
    EXPECT_TRUE(pulse.redrawn.empty());
    EXPECT_EQ(pulse.recoloured, 1u << 1);
    EXPECT_EQ(list(pulse.changed), (std::vector{cells(0, 1, 1), cells(1, 3, 3), cells(2, 4, 4)}));
    EXPECT_EQ(raster.palette()[1], 11);
    expectModel(raster, page.screen);

    // Bits 6 and 7 of a palette value show nothing.
    page.screen.palette[1] = 11 | 0xC0;
    EXPECT_EQ(raster.draw(page.screen).recoloured, 0);

    // The full block hidden by the blink shows only its background; cells redrawn and
    // cells recoloured together make the changed runs.
    page.screen.blink.textShown = false;
    page.screen.palette[8] = 1;
    page.set(0, 4, 0xDB, 0x05);
    const RasterChanges both = raster.draw(page.screen);
    EXPECT_EQ(list(both.redrawn), (std::vector{cells(0, 4, 4), cells(1, 3, 3)}));
    EXPECT_EQ(both.recoloured, 1u << 8);
    EXPECT_EQ(list(both.changed), (std::vector{cells(0, 4, 4), cells(1, 3, 5)}));
    EXPECT_EQ(list(raster.cellsShowing(1u << 1)), (std::vector{cells(0, 1, 1), cells(2, 4, 4)}));
    expectModel(raster, page.screen);
}

TEST(VgaRaster, BlinkingCellsAndTheCursorRedrawInTheirPhase) {
    Page page(5, 2);
    page.set(0, 1, 'A', 0x9E);  // blinks
    page.set(0, 3, 'A', 0x1E);
    page.set(1, 2, ' ', 0x00);
    page.showCursor(0, 3);
    VgaRaster raster(glyphs);
    raster.draw(page.screen);
    expectModel(raster, page.screen);

    page.screen.blink.textShown = false;
    EXPECT_EQ(list(raster.draw(page.screen).redrawn), (std::vector{cells(0, 1, 1)}));
    expectModel(raster, page.screen);
    page.screen.blink.cursorShown = false;
    EXPECT_EQ(list(raster.draw(page.screen).redrawn), (std::vector{cells(0, 3, 3)}));
    expectModel(raster, page.screen);

    // The cursor moves onto a cell whose colours are alike: it takes register 7.
    page.screen.blink.cursorShown = true;
    page.showCursor(1, 2);
    EXPECT_EQ(list(raster.draw(page.screen).redrawn), (std::vector{cells(1, 2, 2)}));
    EXPECT_EQ(raster.at(2 * dotsAcross, 16 + 13), 7);
    expectModel(raster, page.screen);
    // It stays on a cell of foreground 14 when register 14 takes register 1's colour...
    page.showCursor(0, 3);
    raster.draw(page.screen);
    page.screen.palette[14] = page.screen.palette[1];
    EXPECT_EQ(list(raster.draw(page.screen).redrawn), (std::vector{cells(0, 3, 3)}))
        << "the cursor's index changes with the palette";
    EXPECT_EQ(raster.at(3 * dotsAcross, 14), 7);
    expectModel(raster, page.screen);
    // ... and its cell shows register 7 for a change of register 7 to recolour.
    EXPECT_EQ(list(raster.cellsShowing(1u << 7)), (std::vector{cells(0, 3, 3)}));
}

TEST(VgaRaster, PaintsTheColoursOfTheRectanglesDotsOnly) {
    Page page(3, 1);
    page.set(0, 0, 'A', 0x1E);
    page.set(0, 2, 'B', 0x4F);
    VgaRaster raster(glyphs);
    raster.draw(page.screen);
    std::vector<std::uint8_t> rgba(std::size_t(raster.width() * raster.height() * 4), 0x55);
    const std::vector<DotRectangle> first{cells(0, 0, 0)};
    paintRgba(raster, first, page.screen.palette, rgba);
    const auto colourAt = [&](int x, int y) {
        const std::size_t i = (std::size_t(y) * std::size_t(raster.width()) + std::size_t(x)) * 4;
        return std::vector<std::uint8_t>(rgba.begin() + std::ptrdiff_t(i),
                                         rgba.begin() + std::ptrdiff_t(i + 4));
    };
    EXPECT_EQ(colourAt(0, 0), (std::vector<std::uint8_t>{255, 255, 85, 255}));  // yellow
    EXPECT_EQ(colourAt(7, 15), (std::vector<std::uint8_t>{0, 0, 170, 255}));    // blue
    EXPECT_EQ(colourAt(2 * dotsAcross, 0), (std::vector<std::uint8_t>(4, 0x55)))
        << "outside the rectangle nothing is written";
    std::vector<std::uint8_t> small(16);
    EXPECT_THROW(paintRgba(raster, first, page.screen.palette, small), std::length_error);
}

}  // namespace
}  // namespace oxu::platform
