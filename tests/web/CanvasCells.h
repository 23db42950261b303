// The page's canvas read back through its own pixels (getImageData) and seen as the
// cells of the text screen: each cell's 9 x 16 pixels, their colours, and the code page
// 437 glyph they show, found by comparing them with the font's bitmaps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TestBrowser.h"
#include "platform/pc/EgaPalette.h"
#include "tools/UnifontFont.h"

namespace oxu::webtest {

using platform::Rgb;

// A VGA's text cell in its 400-line modes, and the 80 x 25 page's dots: 720 x 400.
inline constexpr int cellWidth = 9;
inline constexpr int cellHeight = 16;
inline constexpr int screenWidth = 80 * cellWidth;
inline constexpr int screenHeight = 25 * cellHeight;

// Whether dot (x, y) of a cell showing `glyph` is lit: the font's eight dots of the line,
// and a ninth that repeats the eighth for the line-drawing glyphs C0h-DFh (so that their
// lines join the next cell's) and is background for every other glyph.
bool dotLit(const tools::Cp437Font& font, std::uint8_t glyph, int x, int y);

// Pixels of some rows of cells of the canvas.
struct CanvasPixels {
    int width = 0;          // in pixels
    int firstColumn = 0;    // the first column of cells held (from 0)
    std::vector<int> rows;  // the rows held (from 0), in the order of their pixels
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y) within cell (row, column), both from 0 as on the canvas.
    Rgb at(int row, int column, int x, int y) const;
};

// Reads `rows` rows of cells from `firstRow` on, from the canvas with id "screen".
CanvasPixels readCanvas(Tab& page, int firstRow = 0, int rows = 25);
// Reads the given rows of cells, in one go, from column `firstColumn` (from 0) on.
CanvasPixels readRows(Tab& page, const std::vector<int>& rows, int firstColumn = 0,
                      int columns = 80);

// The glyph a cell shows on a background of a known colour: the code page 437 byte
// whose bitmap lights exactly the cell's pixels of other colours (printable ASCII first
// where glyphs look alike; ' ' for a blank cell), and the colour of those pixels.
struct CellGlyph {
    std::optional<std::uint8_t> glyph;
    std::optional<Rgb> foreground;
};
CellGlyph glyphOn(const CanvasPixels& pixels, int row, int column, Rgb background,
                  const tools::Cp437Font& font);

// The glyphs of columns `first` to `last` (from 0) of a row as code page 437 bytes, '?'
// for a cell that is no glyph on that background.
std::string rowText(const CanvasPixels& pixels, int row, int first, int last, Rgb background,
                    const tools::Cp437Font& font);

// Whether every pixel of a cell has one colour.
bool cellIs(const CanvasPixels& pixels, int row, int column, Rgb colour);

}  // namespace oxu::webtest
