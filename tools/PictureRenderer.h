// Draws a text screen as the display shows it: 80x25 cells of 8x16 pixels, 640x400.
#pragma once

#include "platform/EgaPalette.h"
#include "tools/PictureFile.h"
#include "tools/RgbImage.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

using platform::PaletteRegisters;

inline constexpr int renderedWidth = screenColumns * glyphWidth;
inline constexpr int renderedHeight = screenRows * glyphHeight;

// Each cell's glyph pixels take its foreground colour (attribute bits 0-3), the rest its
// background (bits 4-6), both through the palette registers. Blinking text is drawn
// in its visible phase: bit 7 changes nothing.
RgbImage renderScreen(const ScreenCells& cells, const Cp437Font& font,
                      const PaletteRegisters& palette = platform::vgaDefaultPalette);

}  // namespace oxu::tools
