// The glyphs the canvas draws with: the 8 x 16 bitmaps of the 256 code page 437
// characters, as a VGA's character generator holds them in its 16-line text modes.
#pragma once

#include <array>
#include <cstdint>

namespace oxu::platform::web {

inline constexpr int glyphWidth = 8;
inline constexpr int glyphHeight = 16;

// One glyph, its lines top to bottom; bit 7 of a line is its leftmost pixel.
using GlyphLines = std::array<std::uint8_t, glyphHeight>;
using GlyphTable = std::array<GlyphLines, 256>;

// The table compiled from the font when the web build is made.
extern const GlyphTable cp437Glyphs;

}  // namespace oxu::platform::web
