// Draws a text screen as the display shows it: 80x25 cells of the VGA's dots
// (platform/pc/VgaRaster.h), each dot in the colour of its palette register.
#pragma once

#include "platform/pc/EgaPalette.h"
#include "platform/pc/ScreenSnapshot.h"
#include "platform/pc/VgaRaster.h"
#include "tools/PictureFile.h"
#include "tools/RgbImage.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

using platform::PaletteRegisters;
using platform::ScreenSnapshot;

inline constexpr int renderedWidth = screenColumns * platform::cellWidth;
inline constexpr int renderedHeight = screenRows * platform::cellHeight;

// The display right after a picture loads onto a cleared screen: its cells in the
// default colours, no cursor.
ScreenSnapshot pictureScreen(const ScreenCells& cells);

// The colours of the raster's dots through the palette registers, each dot made a
// `scale` x `scale` square.
RgbImage colourImage(const platform::VgaRaster& raster, const PaletteRegisters& palette,
                     int scale = 1);

// The screen's dots, blinking cells and the cursor in the screen's phase of the blink,
// in the screen's palette.
RgbImage renderScreen(const ScreenSnapshot& screen, const Cp437Font& font, int scale = 1);

}  // namespace oxu::tools
