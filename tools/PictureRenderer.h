// Draws a text screen as the display shows it: 80x25 cells of 8x16 pixels, 640x400.
#pragma once

#include "platform/EgaPalette.h"
#include "platform/VgaCursor.h"
#include "tools/BlinkPhase.h"
#include "tools/IndexImage.h"
#include "tools/PictureFile.h"
#include "tools/RgbImage.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

using platform::PaletteRegisters;

inline constexpr int renderedWidth = screenColumns * glyphWidth;
inline constexpr int renderedHeight = screenRows * glyphHeight;

// The colour index of each pixel of one cell (row and column counted from 1): glyph
// pixels take the foreground index (attribute bits 0-3), the others the background
// (bits 4-6). A cell with bit 7 set shows only its background in the hidden phase.
void drawCell(IndexImage& image, int row, int column, const PictureCell& cell,
              const Cp437Font& font, BlinkPhase phase);
IndexImage drawIndices(const ScreenCells& cells, const Cp437Font& font, BlinkPhase phase);

// The hardware cursor as it shows on a cell (row and column counted from 1): the lines
// of its shape, drawn in the cell's foreground index (platform::cursorColourIndex).
struct ShownCursor {
    int row = 1;
    int column = 1;
    platform::CursorLines lines;
};
void drawCursor(IndexImage& image, const ScreenCells& cells, const PaletteRegisters& palette,
                const ShownCursor& cursor);

// The colours of the indices through the palette registers, each pixel made a
// `scale` x `scale` square.
RgbImage colourImage(const IndexImage& indices, const PaletteRegisters& palette, int scale = 1);

// drawIndices, then colourImage. By default blinking text is drawn in its shown phase.
RgbImage renderScreen(const ScreenCells& cells, const Cp437Font& font,
                      const PaletteRegisters& palette = platform::vgaDefaultPalette,
                      BlinkPhase phase = BlinkPhase::Shown, int scale = 1);

}  // namespace oxu::tools
