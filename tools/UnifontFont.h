// GNU Unifont in its .hex form: one glyph a line, "XXXX:BITMAP", the bitmap 16 rows of
// 8 pixels (32 hex digits) or of 16 pixels (64 hex digits), leftmost pixel in the top bit.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "platform/pc/GlyphCell.h"

namespace oxu::tools {

using platform::glyphHeight;
using platform::glyphWidth;

struct FontGlyph {
    int width = glyphWidth;                         // 8 or 16
    std::array<std::uint16_t, glyphHeight> rows{};  // pixel x is bit width - 1 - x

    bool pixel(int x, int y) const { return (rows[std::size_t(y)] >> (width - 1 - x)) & 1; }
};

// The 8x16 bitmaps of the 256 code page 437 glyphs; bit 7 of a row is its leftmost pixel.
using GlyphBitmap = platform::GlyphLines;
using Cp437Font = platform::GlyphTable;

class UnifontFont {
  public:
    // Parses .hex text; a malformed line is a ToolError naming sourceName and the line.
    static UnifontFont parse(std::string_view hexText, std::string_view sourceName);
    static UnifontFont load(const std::filesystem::path& path);

    // $OXU_FONT if set, else the font of Debian's unifont package.
    static std::filesystem::path defaultPath();

    // The glyph for a code point, or nullptr if the font has none.
    const FontGlyph* find(char32_t codePoint) const;

    // The glyphs that bytes 00h-FFh show. Bytes 00h, 20h and FFh are blank. A glyph
    // the font lacks or has only 16 pixels wide is a ToolError.
    Cp437Font cp437Font() const;

  private:
    std::unordered_map<char32_t, FontGlyph> glyphs_;
};

}  // namespace oxu::tools
