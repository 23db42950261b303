// The VGA's character cell in its 400-line text modes: glyphs of 8 x 16 dots, as its
// character generator holds the 256 code page 437 characters.
#pragma once

#include <array>
#include <cstdint>

namespace oxu::platform {

inline constexpr int glyphWidth = 8;
inline constexpr int glyphHeight = 16;

// The dots across one character cell of the display, and its lines.
inline constexpr int cellWidth = glyphWidth;
inline constexpr int cellHeight = glyphHeight;

// One glyph, its lines top to bottom; bit 7 of a line is its leftmost dot.
using GlyphLines = std::array<std::uint8_t, glyphHeight>;
// The glyphs of the 256 code page 437 characters.
using GlyphTable = std::array<GlyphLines, 256>;

}  // namespace oxu::platform
