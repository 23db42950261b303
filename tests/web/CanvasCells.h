// The page's canvas read back through its own pixels (getImageData) and seen as the
// cells of the text screen: each cell's 8 x 16 pixels, their colours, and the code page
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

inline constexpr int cellWidth = 8;
inline constexpr int cellHeight = 16;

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
