// The colours of the EGA/VGA palette: the 6-bit value a palette register holds, the
// colour it shows, and the kinds of palette registers a display has: the values they
// take, what a register is given for each, and the values a mode set loads.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/pc/PcTypes.h"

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

// The palette registers of one kind of display: the values a program may give a
// register (0 up to the highest), the byte the register is then given for each, and
// the values a mode set loads into the sixteen registers.
struct PaletteModel {
    std::span<const std::uint8_t> sentValues;  // indexed by the value given
    PaletteRegisters defaults;

    constexpr int maxValue() const { return int(sentValues.size()) - 1; }
    constexpr bool takes(int value) const { return value >= 0 && value <= maxValue(); }
    // The byte a register is given for a value it takes.
    constexpr std::uint8_t sent(int value) const { return sentValues[std::size_t(value)]; }
};

namespace palettevalues {
// A VGA, or an EGA on a 350-line colour display: every 6-bit value, as it is.
inline constexpr std::array<std::uint8_t, 64> asGiven = [] {
    std::array<std::uint8_t, 64> values{};
    for (std::size_t v = 0; v < values.size(); ++v)
        values[v] = std::uint8_t(v);
    return values;
}();
// An EGA on a 200-line display: values 0-15, bit 3 (intensity) also set into bit 4.
inline constexpr std::array<std::uint8_t, 16> ega200 = {0,  1,  2,  3,  4,  5,  6,  7,
                                                        24, 25, 26, 27, 28, 29, 30, 31};
// An EGA or VGA in the monochrome mode 7: off, normal and bright.
inline constexpr std::array<std::uint8_t, 3> mono = {0, 8, 24};
}  // namespace palettevalues

// The palette a VGA loads in its colour text modes: the sixteen text colours.
inline constexpr PaletteRegisters vgaDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};

inline constexpr PaletteModel vgaPalette{palettevalues::asGiven, vgaDefaultPalette};
inline constexpr PaletteModel ega200Palette{
    palettevalues::ega200, {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23}};
inline constexpr PaletteModel monoPalette{palettevalues::mono,
                                          {0, 8, 8, 8, 8, 8, 8, 8, 0, 24, 24, 24, 24, 24, 24, 24}};

// The sixteen registers and the border register as one whole-palette load takes them.
constexpr PaletteTable withBorder(const PaletteRegisters& registers, std::uint8_t border) {
    PaletteTable table{};
    for (std::size_t i = 0; i < registers.size(); ++i)
        table[i] = registers[i];
    table[16] = border;
    return table;
}

}  // namespace oxu::platform
