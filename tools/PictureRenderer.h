// Draws a text screen as the display shows it: 80x25 cells of 8x16 pixels, 640x400.
#pragma once

#include <optional>

#include "platform/EgaPalette.h"
#include "platform/ScreenSnapshot.h"
#include "platform/VgaCursor.h"
#include "tools/IndexImage.h"
#include "tools/PictureFile.h"
#include "tools/RgbImage.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

using platform::PaletteRegisters;
using platform::ScreenSnapshot;

inline constexpr int renderedWidth = screenColumns * glyphWidth;
inline constexpr int renderedHeight = screenRows * glyphHeight;

// The display right after a picture loads onto a cleared screen: its cells in the
// default colours, no cursor.
ScreenSnapshot pictureScreen(const ScreenCells& cells);

// The colour index of each pixel of one cell (row and column counted from 1): glyph
// pixels take the foreground index, the others the background. A blinking cell shows
// only its background in the hidden phase.
void drawCell(IndexImage& image, int row, int column, const TextCell& cell, const Cp437Font& font,
              const platform::BlinkPhase& phase);
// Every cell of an 80x25 screen, blinking cells in the screen's phase, and the cursor
// where the screen shows it.
IndexImage drawIndices(const ScreenSnapshot& screen, const Cp437Font& font);

// The hardware cursor as it shows on a cell (row and column counted from 1): the lines
// of its shape, drawn in the cell's foreground index (platform::cursorColourIndex).
struct ShownCursor {
    int row = 1;
    int column = 1;
    platform::CursorLines lines;
    friend bool operator==(const ShownCursor&, const ShownCursor&) = default;
};
// The cursor a screen shows: none when its shape hides it or the blink's phase does.
std::optional<ShownCursor> shownCursor(const ScreenSnapshot& screen);
void drawCursor(IndexImage& image, const ScreenSnapshot& screen, const ShownCursor& cursor);

// The colours of the indices through the palette registers, each pixel made a
// `scale` x `scale` square.
RgbImage colourImage(const IndexImage& indices, const PaletteRegisters& palette, int scale = 1);

// drawIndices, then colourImage in the screen's palette.
RgbImage renderScreen(const ScreenSnapshot& screen, const Cp437Font& font, int scale = 1);

}  // namespace oxu::tools
