// The colours of the emulated display as a terminal can show them.
#pragma once

#include <cstdint>

namespace oxu::platform::terminal {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of a 6-bit EGA palette value (rgbRGB): each primary is the sum of its
// two-thirds bit (170) and its one-third bit (85), so every channel is 0, 85, 170 or 255.
constexpr Rgb egaToRgb(std::uint8_t value) {
    auto channel = [value](int high, int low) {
        return std::uint8_t(((value >> high) & 1) * 170 + ((value >> low) & 1) * 85);
    };
    return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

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
