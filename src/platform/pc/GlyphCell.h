// The VGA's character cell in its 400-line text modes: glyphs of 8 x 16 dots, as its
// character generator holds the 256 code page 437 characters, in cells of 9 x 16 (the
// 720 x 400 dots of the 80-column modes).
#pragma once

#include <array>
#include <cstdint>

namespace oxu::platform {

inline constexpr int glyphWidth = 8;
inline constexpr int glyphHeight = 16;

// The dots across one character cell of the display, and its lines: the glyph's eight
// dots and a ninth.
inline constexpr int cellWidth = glyphWidth + 1;
inline constexpr int cellHeight = glyphHeight;

// Whether the ninth dot of a line repeats its eighth: for the line-drawing glyphs
// C0h-DFh, so that their lines and blocks join the next cell's. The ninth dot of every
// other glyph is the background's.
constexpr bool repeatsEighthDot(std::uint8_t glyph) {
    return glyph >= 0xC0 && glyph <= 0xDF;
}

// One glyph, its lines top to bottom; bit 7 of a line is its leftmost dot.
using GlyphLines = std::array<std::uint8_t, glyphHeight>;
// The glyphs of the 256 code page 437 characters.
using GlyphTable = std::array<GlyphLines, 256>;

}  // namespace oxu::platform
