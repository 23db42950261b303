// Colours of the 16-colour text screen: 6-bit EGA palette values (rgbRGB) as RGB.
#pragma once

#include <array>
#include <cstdint>

namespace oxu::tools {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The palette register values for colour indices 0-15.
using PaletteRegisters = std::array<std::uint8_t, 16>;

// What a colour VGA holds in its palette registers after a mode set.
inline constexpr PaletteRegisters defaultVgaPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};

// Bits 0-2 add two thirds of blue, green and red, bits 3-5 one third: each channel
// comes out as 0, 85, 170 or 255. Bits 6-7 are ignored.
constexpr Rgb egaToRgb(std::uint8_t value) {
    const auto level = [value](int strongBit) {
        return std::uint8_t(((value >> strongBit) & 1) * 170 +
                            ((value >> (strongBit + 3)) & 1) * 85);
    };
    return Rgb{level(2), level(1), level(0)};
}

}  // namespace oxu::tools
