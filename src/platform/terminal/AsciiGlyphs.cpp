#include "platform/terminal/AsciiGlyphs.h"

#include <string_view>

namespace oxu::platform::terminal {
namespace {

// 00h-1Fh: the graphic forms (smileys, suits, arrows ...).
constexpr std::string_view low = " @@vvcso0O0mfdd*><|!PS_|^v><L-^v";
// 80h-FFh: accented letters, then blocks and box drawing, then Greek and maths.
constexpr std::string_view high =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 80-9F
    "aiounNao?--//!<>:%#|++++++|+++++"   // A0-BF
    "++++-++++++++=+++++++++++++#_||^"   // C0-DF
    "aBGpSsutFOOd8fen=+><()/~o..Vn2# ";  // E0-FF

static_assert(low.size() == 32 && high.size() == 128);

}  // namespace

char asciiGlyph(std::uint8_t glyph) {
    if (glyph < 0x20) return low[glyph];
    if (glyph == 0x7F) return '^';
    if (glyph < 0x80) return char(glyph);
    return high[glyph - 0x80];
}

}  // namespace oxu::platform::terminal
