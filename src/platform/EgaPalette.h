// The colours of the EGA/VGA palette: the 6-bit value a palette register holds, the
// colour it shows, and the values a mode set loads into the sixteen registers.
#pragma once

#include <array>
#include <cstdint>

#include "platform/PcTypes.h"

namespace oxu::platform {

// The values of palette registers 0-15, one for each colour index.
using PaletteRegisters = std::array<std::uint8_t, 16>;

// A colour as a display shows it, each channel 0-255.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of a 6-bit palette value (rgbRGB): bits 0-2 add two thirds of blue, green
// and red, bits 3-5 one third, so every channel is 0, 85, 170 or 255. Bits 6-7 are
// ignored.
constexpr Rgb egaToRgb(std::uint8_t value) {
    const auto level = [value](int strongBit) {
        return std::uint8_t(((value >> strongBit) & 1) * 170 +
                            ((value >> (strongBit + 3)) & 1) * 85);
    };
    return Rgb{level(2), level(1), level(0)};
}

// What a mode set loads: a VGA or an EGA on a 350-line colour display; an EGA on a
// 200-line display, which shows only values 0-15 with bit 3 doubled into bit 4; an EGA
// or VGA in the monochrome mode 7.
inline constexpr PaletteRegisters vgaDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};
inline constexpr PaletteRegisters ega200DefaultPalette = {0,  1,  2,  3,  4,  5,  6,  7,
                                                          16, 17, 18, 19, 20, 21, 22, 23};
inline constexpr PaletteRegisters monoDefaultPalette = {0, 8,  8,  8,  8,  8,  8,  8,
                                                        0, 24, 24, 24, 24, 24, 24, 24};

// The default palette of an adapter with palette registers in a mode.
constexpr const PaletteRegisters& defaultPaletteFor(VideoAdapter adapter, std::uint8_t mode) {
    if (mode == videomode::monoText80x25) return monoDefaultPalette;
    if (adapter == VideoAdapter::EgaColor200) return ega200DefaultPalette;
    return vgaDefaultPalette;
}

// The sixteen registers and the border register as one whole-palette load takes them.
constexpr PaletteTable withBorder(const PaletteRegisters& registers, std::uint8_t border) {
    PaletteTable table{};
    for (std::size_t i = 0; i < registers.size(); ++i)
        table[i] = registers[i];
    table[16] = border;
    return table;
}

}  // namespace oxu::platform
