// Code page 437: the glyph that each byte of display memory shows, as Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace oxu::platform {

// The Unicode character for a code page 437 glyph. Bytes 00h-1Fh and 7Fh give their
// graphic forms (smileys, card suits, arrows, the house), never control characters;
// byte 00h shows as a blank.
char32_t cp437ToUnicode(std::uint8_t glyph);

// The code page 437 byte that shows a Unicode character, if there is one. Printable
// ASCII maps to itself.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// The UTF-8 encoding of a Unicode character.
std::string utf8Encode(char32_t character);

}  // namespace oxu::platform
