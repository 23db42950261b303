// The canvas painter: cells in their palette colours, exactly the cells of a changed
// register painted again, blinking glyphs and the cursor.
#include "platform/web/TextCanvas.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/EgaPalette.h"

namespace oxu::platform::web {
namespace {

// A font in which glyph 'A' is a left half and glyph 'B' a top half; all others blank.
GlyphTable testGlyphs() {
    GlyphTable table{};
    for (auto& line : table['A'])
        line = 0xF0;
    for (int line = 0; line < 8; ++line)
        table['B'][std::size_t(line)] = 0xFF;
    return table;
}

const GlyphTable glyphs = testGlyphs();

// A small page of cells, without a cursor.
struct Page {
    int columns, rows;
    std::vector<TextCell> cells;
    Page(int c, int r) : columns(c), rows(r), cells(std::size_t(c * r), TextCell{' ', 0x07}) {}
    void set(int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
        cells[std::size_t(row * columns + column)] = {glyph, attribute};
    }
    ScreenSnapshot view(const PaletteRegisters& palette = vgaDefaultPalette) const {
        ScreenSnapshot v;
        v.columns = columns;
        v.rows = rows;
        v.cells = cells;
        v.palette = palette;
        v.cursorShape = CursorShape::fromWord(0x2000);
        return v;
    }
};

Rgb colourOf(std::uint8_t value) {
    return egaToRgb(value);
}

// Every pixel of a cell: lit where `lit(x, y)`, in `on`, the rest in `off`.
template <typename Lit>
void expectCell(const TextCanvas& canvas, int row, int column, Rgb on, Rgb off, Lit lit) {
    for (int y = 0; y < glyphHeight; ++y)
        for (int x = 0; x < glyphWidth; ++x)
            ASSERT_EQ(canvas.pixel(column * glyphWidth + x, row * glyphHeight + y),
                      lit(x, y) ? on : off)
                << "cell " << row << "," << column << " pixel " << x << "," << y;
}

TEST(TextCanvas, CellsShowTheirGlyphsInThePaletteColoursOfTheirAttribute) {
    Page page(4, 2);
    page.set(0, 0, 'A', 0x1E);  // yellow on blue
    page.set(1, 3, 'B', 0x4F);  // white on red
    TextCanvas canvas(glyphs);
    const auto spans = canvas.paint(page.view());
    EXPECT_EQ(std::vector<PaintedSpan>(spans.begin(), spans.end()),
              (std::vector<PaintedSpan>{{0, 0, 3}, {1, 0, 3}}));
    ASSERT_EQ(canvas.width(), 32);
    ASSERT_EQ(canvas.height(), 32);
    expectCell(canvas, 0, 0, colourOf(62), colourOf(1), [](int x, int) { return x < 4; });
    expectCell(canvas, 1, 3, colourOf(63), colourOf(4), [](int, int y) { return y < 8; });
    expectCell(canvas, 0, 1, colourOf(7), colourOf(0), [](int, int) { return false; });
    EXPECT_TRUE(canvas.paint(page.view()).empty()) << "nothing changed, nothing painted";
}

TEST(TextCanvas, APaletteChangeRepaintsExactlyTheCellsOfThatIndex) {
    Page page(6, 3);
    page.set(0, 1, 'A', 0x01);  // foreground 1
    page.set(2, 4, 'A', 0x17);  // background 1
    page.set(1, 2, 'A', 0x08);  // another index
    TextCanvas canvas(glyphs);
    canvas.paint(page.view());

    PaletteRegisters pulsed = vgaDefaultPalette;
    pulsed[1] = 11;
    const auto spans = canvas.paint(page.view(pulsed));
    EXPECT_EQ(std::vector<PaintedSpan>(spans.begin(), spans.end()),
              (std::vector<PaintedSpan>{{0, 1, 1}, {2, 4, 4}}));
    expectCell(canvas, 0, 1, colourOf(11), colourOf(0), [](int x, int) { return x < 4; });
    expectCell(canvas, 2, 4, colourOf(7), colourOf(11), [](int x, int) { return x < 4; });
    expectCell(canvas, 1, 2, colourOf(56), colourOf(0), [](int x, int) { return x < 4; });
}

TEST(TextCanvas, TheBlinkBitHidesTheGlyphInTheOffPhaseAndLeavesBitsFourToSixTheBackground) {
    Page page(3, 1);
    page.set(0, 0, 'A', 0x9E);  // blinking yellow on blue
    page.set(0, 2, 'A', 0x1E);  // the same without blinking
    TextCanvas canvas(glyphs);
    ScreenSnapshot view = page.view();
    canvas.paint(view);
    expectCell(canvas, 0, 0, colourOf(62), colourOf(1), [](int x, int) { return x < 4; });

    view.blink.textShown = false;
    const auto spans = canvas.paint(view);
    EXPECT_EQ(std::vector<PaintedSpan>(spans.begin(), spans.end()),
              (std::vector<PaintedSpan>{{0, 0, 0}}));
    expectCell(canvas, 0, 0, colourOf(62), colourOf(1), [](int, int) { return false; });
    expectCell(canvas, 0, 2, colourOf(62), colourOf(1), [](int x, int) { return x < 4; });
}

TEST(TextCanvas, TheCursorLightsItsLinesInTheCellsForegroundOrLightGreyOnAnUnseenCell) {
    Page page(2, 1);
    page.set(0, 0, 'B', 0x1E);
    page.set(0, 1, ' ', 0x00);  // black on black, as the screen is after the intro
    TextCanvas canvas(glyphs);
    ScreenSnapshot view = page.view();
    view.cursorShape = {6, 7};  // lines 13 and 14
    view.cursor = BiosPosition{0, 0};
    canvas.paint(view);
    expectCell(canvas, 0, 0, colourOf(62), colourOf(1),
               [](int, int y) { return y < 8 || y == 13 || y == 14; });

    view.blink.cursorShown = false;
    auto spans = canvas.paint(view);
    EXPECT_EQ(std::vector<PaintedSpan>(spans.begin(), spans.end()),
              (std::vector<PaintedSpan>{{0, 0, 0}}))
        << "the cursor's hidden phase";
    expectCell(canvas, 0, 0, colourOf(62), colourOf(1), [](int, int y) { return y < 8; });

    view.blink.cursorShown = true;
    view.cursor = BiosPosition{0, 1};
    spans = canvas.paint(view);
    EXPECT_EQ(std::vector<PaintedSpan>(spans.begin(), spans.end()),
              (std::vector<PaintedSpan>{{0, 1, 1}}));
    expectCell(canvas, 0, 0, colourOf(62), colourOf(1), [](int, int y) { return y < 8; });
    expectCell(canvas, 0, 1, colourOf(7), colourOf(0),
               [](int, int y) { return y == 13 || y == 14; });
}

TEST(TextCanvas, CursorShapesBecomeLinesOfTheSixteenLineCell) {
    struct Case {
        std::uint16_t shape;
        std::optional<CursorLines> lines;
    };
    const Case cases[] = {
        {0x0607, CursorLines{13, 14}},                                // the BIOS's underline
        {0x0707, CursorLines{14, 14}}, {0x0007, CursorLines{0, 15}},  // a block
        {0x0003, CursorLines{0, 7}},                                  // the top half
        {0x0D0E, CursorLines{13, 14}},                          // lines of the 16-line cell itself
        {0x000F, CursorLines{0, 15}},  {0x2607, std::nullopt},  // bit 5: hidden
        {0x2707, std::nullopt},        {0x0706, std::nullopt},  // start below the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(cursorLinesOf(CursorShape::fromWord(c.shape)), c.lines);
    }
}

TEST(TextCanvas, ANewPageSizePaintsEverythingAnew) {
    Page small(2, 1), large(3, 2);
    TextCanvas canvas(glyphs);
    canvas.paint(small.view());
    const auto spans = canvas.paint(large.view());
    EXPECT_EQ(std::vector<PaintedSpan>(spans.begin(), spans.end()),
              (std::vector<PaintedSpan>{{0, 0, 2}, {1, 0, 2}}));
    EXPECT_EQ(canvas.width(), 24);
    EXPECT_EQ(canvas.rgba().size(), std::size_t(24 * 32 * 4));
}

}  // namespace
}  // namespace oxu::platform::web
