#include "tools/UnifontFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/Cp437.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

TEST(UnifontFont, ParsesNarrowAndWideGlyphsWithTheLeftmostPixelInTheTopBit) {
    const UnifontFont font = UnifontFont::parse(
        "0041:8000000000000000000000000000FF01\n"
        "\n"
        "4E00:" +
            std::string(4, '0') + "8001" + std::string(56, '0') + "\r\n",
        "test.hex");
    const FontGlyph* narrow = font.find(U'A');
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->width, 8);
    EXPECT_TRUE(narrow->pixel(0, 0));
    EXPECT_FALSE(narrow->pixel(1, 0));
    EXPECT_TRUE(narrow->pixel(0, 14));
    EXPECT_TRUE(narrow->pixel(7, 14));
    EXPECT_FALSE(narrow->pixel(0, 15));
    EXPECT_TRUE(narrow->pixel(7, 15));

    const FontGlyph* wide = font.find(U'\u4E00');
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, 16);
    EXPECT_TRUE(wide->pixel(0, 1));
    EXPECT_TRUE(wide->pixel(15, 1));
    EXPECT_FALSE(wide->pixel(1, 1));
    EXPECT_EQ(font.find(U'B'), nullptr);
}

TEST(UnifontFont, RefusesMalformedLinesNamingTheLine) {
    const std::string bitmap(32, '0');
    const std::vector<std::string> bads = {"0041 " + bitmap, "0041:00FF", "00G1:" + bitmap,
                                           ":" + bitmap};
    for (const std::string& bad : bads) {
        try {
            UnifontFont::parse("0020:" + bitmap + "\n" + bad + "\n", "f.hex");
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ToolError& error) {
            EXPECT_STREQ(error.what(), "f.hex:2: not a glyph line of the form XXXX:BITMAP");
        }
    }
}

TEST(UnifontFont, CodePage437NeedsEveryGlyphEightPixelsWide) {
    std::string text;
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t c = platform::cp437ToUnicode(std::uint8_t(byte));
        if (byte == 0xDB) continue;  // leave the full block out
        char line[16];
        std::snprintf(line, sizeof line, "%04X:", unsigned(c));
        text += line + std::string(32, 'F') + "\n";
    }
    try {
        UnifontFont::parse(text, "partial.hex").cp437Font();
        ADD_FAILURE() << "a font without U+2588 was accepted";
    } catch (const ToolError& error) {
        EXPECT_NE(std::string(error.what()).find("U+2588"), std::string::npos) << error.what();
    }
}

// The installed font gives every byte a glyph of its own: all 256 code points are in
// it at 8 pixels wide, and only the blank glyphs are empty.
// OXU_FONT names another font file; unset or empty, Debian's Unifont is the font.
TEST(UnifontFont, TheFontSettingNamesTheFontFile) {
    const std::string debians = "/usr/share/unifont/unifont.hex";
    setenv("OXU_FONT", "/elsewhere/my.hex", 1);
    EXPECT_EQ(UnifontFont::defaultPath(), "/elsewhere/my.hex");
    setenv("OXU_FONT", "", 1);
    EXPECT_EQ(UnifontFont::defaultPath(), debians);
    unsetenv("OXU_FONT");
    EXPECT_EQ(UnifontFont::defaultPath(), debians);
}

TEST(UnifontFont, InstalledFontCoversAllOfCodePage437) {
    const UnifontFont font = UnifontFont::load(UnifontFont::defaultPath());
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = platform::cp437ToUnicode(std::uint8_t(byte));
        const FontGlyph* glyph = font.find(c);
        ASSERT_NE(glyph, nullptr) << "byte " << byte;
        EXPECT_EQ(glyph->width, 8) << "byte " << byte;
        const bool blank =
            std::all_of(glyph->rows.begin(), glyph->rows.end(), [](auto r) { return r == 0; });
        const bool shouldBeBlank = byte == 0x00 || byte == 0x20 || byte == 0xFF;
        EXPECT_EQ(blank, shouldBeBlank) << "byte " << byte;
    }

    const Cp437Font bitmaps = font.cp437Font();
    GlyphBitmap full;
    full.fill(0xFF);
    EXPECT_EQ(bitmaps[0xDB], full);
    EXPECT_EQ(bitmaps[0xDF][0], 0xFF);   // upper half block: top row lit,
    EXPECT_EQ(bitmaps[0xDF][15], 0x00);  // bottom row dark
    EXPECT_EQ(bitmaps[0xDD][8], 0xF0);   // left half block
    EXPECT_EQ(bitmaps[0x00], GlyphBitmap{});
    EXPECT_EQ(bitmaps[0xFF], GlyphBitmap{});
}

}  // namespace
}  // namespace oxu::tools
