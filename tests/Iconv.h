// glibc's iconv(3), an outside source for tests of character sets: code page 437
// (IBM437), UTF-8, and transliteration to ASCII.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>

namespace oxu::test {

// Bytes converted from one character set to another (iconv's names, "ASCII//TRANSLIT"
// included); nothing when iconv refuses them.
inline std::optional<std::string> convert(const char* from, const char* to, std::string bytes) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::nullopt;
    std::string out(bytes.size() * 8 + 8, '\0');
    char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
    iconv_close(cd);
    if (done == std::size_t(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// UTF-8 as code points.
inline std::u32string codePoints(const std::string& utf8) {
    const auto wide = convert("UTF-8", "UTF-32LE", utf8);
    std::u32string out;
    for (std::size_t i = 0; wide && i + 3 < wide->size(); i += 4)
        out += char32_t(std::uint8_t((*wide)[i]) | std::uint8_t((*wide)[i + 1]) << 8 |
                        std::uint8_t((*wide)[i + 2]) << 16 | std::uint8_t((*wide)[i + 3]) << 24);
    return out;
}

// One code point as UTF-8.
inline std::optional<std::string> utf8Of(char32_t c) {
    std::string wide;
    for (int shift = 0; shift < 32; shift += 8)
        wide += char((c >> shift) & 0xFF);
    return convert("UTF-32LE", "UTF-8", wide);
}

// What iconv's IBM437 makes of one byte.
inline std::optional<char32_t> ibm437(std::uint8_t byte) {
    const auto utf8 = convert("IBM437", "UTF-8", std::string(1, char(byte)));
    if (!utf8) return std::nullopt;
    const std::u32string c = codePoints(*utf8);
    if (c.size() != 1) return std::nullopt;
    return c[0];
}

// Code page 437's glyph for every byte: iconv's IBM437 for the printable range, the
// code page's published chart for the graphic forms of 01h-1Fh and 7Fh (which iconv
// gives as control characters), a blank for 00h.
inline char32_t cp437Chart(int byte) {
    static const std::u32string controlRange = codePoints("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    if (byte == 0) return U' ';
    if (byte < 0x20)
        return byte - 1 < int(controlRange.size()) ? controlRange[std::size_t(byte - 1)] : 0;
    if (byte == 0x7F) return U'⌂';
    return ibm437(std::uint8_t(byte)).value_or(0);
}

}  // namespace oxu::test
