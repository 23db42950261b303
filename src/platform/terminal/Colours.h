// The colours of the emulated display as a terminal can show them.
#pragma once

#include <cstdint>

#include "platform/pc/EgaPalette.h"

namespace oxu::platform::terminal {

// The nearest colour of the xterm 256-colour palette's colour cube and grey ramp
// (16-255; the first 16 are left out, as the user may have set them to anything).
std::uint8_t nearestOf256(Rgb colour);
// The RGB value of an xterm colour 16-255.
Rgb xterm256ToRgb(std::uint8_t index);

// The nearest of the 16 standard colours, as an ANSI colour number (0 black, 1 red,
// 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white; 8-15 their bright forms),
// taking the colours as the IBM PC shows them.
std::uint8_t nearestOf16(Rgb colour);

// Perceived brightness, 0-255, for the monochrome rendering.
int luminance(Rgb colour);

}  // namespace oxu::platform::terminal
