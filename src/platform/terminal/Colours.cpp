#include "platform/terminal/Colours.h"

#include <array>

namespace oxu::platform::terminal {
namespace {

constexpr std::array<std::uint8_t, 6> cubeLevels = {0, 95, 135, 175, 215, 255};

int distance(Rgb a, Rgb b) {
    // Weighted to follow the eye's sensitivity a little better than plain RGB distance.
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The 16 colours of the IBM PC in ANSI order: the default palette's colours, ANSI
// numbering red in bit 0 and blue in bit 2 where the PC's colour indices have them the
// other way round.
constexpr std::array<Rgb, 16> ansiColours = [] {
    std::array<Rgb, 16> colours{};
    for (std::size_t ansi = 0; ansi < colours.size(); ++ansi) {
        const std::size_t index = (ansi & 0x0A) | (ansi & 1) << 2 | (ansi & 4) >> 2;
        colours[ansi] = egaToRgb(vgaDefaultPalette[index]);
    }
    return colours;
}();

}  // namespace

Rgb xterm256ToRgb(std::uint8_t index) {
    if (index >= 232) {
        const auto grey = std::uint8_t(8 + 10 * (index - 232));
        return {grey, grey, grey};
    }
    if (index < 16) return ansiColours[index];
    const int i = index - 16;
    return {cubeLevels[std::size_t(i / 36)], cubeLevels[std::size_t(i / 6 % 6)],
            cubeLevels[std::size_t(i % 6)]};
}

std::uint8_t nearestOf256(Rgb colour) {
    std::uint8_t best = 16;
    int bestDistance = distance(colour, xterm256ToRgb(16));
    for (int i = 17; i < 256; ++i) {
        const int d = distance(colour, xterm256ToRgb(std::uint8_t(i)));
        if (d < bestDistance) {
            bestDistance = d;
            best = std::uint8_t(i);
        }
    }
    return best;
}

std::uint8_t nearestOf16(Rgb colour) {
    std::uint8_t best = 0;
    int bestDistance = distance(colour, ansiColours[0]);
    for (std::uint8_t i = 1; i < 16; ++i) {
        const int d = distance(colour, ansiColours[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int luminance(Rgb c) {
    return (299 * c.red + 587 * c.green + 114 * c.blue) / 1000;
}

}  // namespace oxu::platform::terminal
