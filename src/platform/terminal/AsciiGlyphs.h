// Printable ASCII stand-ins for the code page 437 glyphs, for terminals whose
// character set is not UTF-8.
#pragma once

#include <cstdint>

namespace oxu::platform::terminal {

// A printable ASCII character (20h-7Eh) that looks most like the glyph.
char asciiGlyph(std::uint8_t glyph);

}  // namespace oxu::platform::terminal
