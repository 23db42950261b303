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

// The PC colour index that each ANSI colour is, 0 to 15: ANSI numbers red 1 and blue 4,
// the PC blue 1 and red 4.
constexpr std::array<std::uint8_t, 16> pcIndexOfAnsi = {0, 4,  2,  6,  1, 5,  3,  7,
                                                        8, 12, 10, 14, 9, 13, 11, 15};

// The 16 colours of the IBM PC in ANSI order: the default palette's colours.
constexpr std::array<Rgb, 16> ansiColours = [] {
    std::array<Rgb, 16> colours{};
    for (std::size_t ansi = 0; ansi < colours.size(); ++ansi)
        colours[ansi] = egaToRgb(vgaDefaultPalette[pcIndexOfAnsi[ansi]]);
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
