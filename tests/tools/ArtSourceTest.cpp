/*
 * Checks how compileArt turns three text layers into screen cells, and what it says when a layer
 * is malformed. Each test starts from a valid 80 by 25 picture, changes a few characters and joins
 * the lines into named texts. The results are compared as encoded file bytes, as cells against a
 * plain compile, or as the exact error message.
 */
#include "tools/ArtSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/PictureFile.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

// Three layers of 25 lines: glyphs all "▓" except a few marked cells, colours uniform
// except where a test changes them.
struct Layers {
    // "▓" takes three bytes in UTF-8, so tests replace glyph lines whole, while the one-byte
    // colour digits can be changed by index. An untouched cell compiles to glyph 0xB2 with
    // attribute 0x1B: background 1, foreground b.
    std::vector<std::string> glyphs = std::vector<std::string>(25, repeat("▓", 80));
    std::vector<std::string> foreground = std::vector<std::string>(25, std::string(80, 'b'));
    std::vector<std::string> background = std::vector<std::string>(25, std::string(80, '1'));

    static std::string repeat(const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    }
    // The line end follows the last line too, so a text without a final one has to be cut
    // afterwards.
    static std::string join(const std::vector<std::string>& lines, const char* end = "\n") {
        std::string out;
        for (const std::string& line : lines)
            out += line + end;
        return out;
    }
    ArtLayers art(const char* end = "\n") const {
        return {{"art.txt", join(glyphs, end)},
                {"art.fg", join(foreground, end)},
                {"art.bg", join(background, end)}};
    }
};

// Returns "no error" when the layers compile, which matches no expected message, so a fault that
// goes unnoticed fails its case. Exceptions other than ToolError pass through to the test
// framework.
std::string errorOf(const ArtLayers& layers) {
    try {
        compileArt(layers);
    } catch (const ToolError& error) {
        return error.what();
    }
    return "no error";
}

TEST(ArtSource, CompilesGlyphsAndBothColourDigitsIntoEachCell) {
    Layers layers;
    layers.glyphs[0] = "█a" + Layers::repeat("▓", 77) + "░";
    // 39 blanks, one letter and 40 blanks keep the row at 80 characters and put the letter in
    // column 40.
    layers.glyphs[12] = Layers::repeat(" ", 39) + "é" + Layers::repeat(" ", 40);
    layers.glyphs[24] = Layers::repeat("─", 79) + "☺";
    layers.foreground[0][1] = 'F';
    layers.background[0][1] = '7';
    layers.foreground[24][79] = '0';
    layers.background[24][79] = 'c';  // background 4 with the blink bit

    const std::vector<std::uint8_t> file = encodePicture(compileArt(layers.art()));

    ASSERT_EQ(file.size(), 4007u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 7),
              (std::vector<std::uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
    const auto cell = [&](int row, int column) {
        // Rows and columns count from 1. The cells follow a 7-byte header, two bytes each, glyph
        // before attribute, so 2000 cells give the 4007 bytes checked above.
        const std::size_t at = 7 + cellIndex(row, column) * 2;
        return std::vector<std::uint8_t>{file[at], file[at + 1]};
    };
    EXPECT_EQ(cell(1, 1), (std::vector<std::uint8_t>{0xDB, 0x1B}));
    // The background digit fills the high four bits and the foreground digit the low four: 7 and F
    // give 0x7F.
    EXPECT_EQ(cell(1, 2), (std::vector<std::uint8_t>{'a', 0x7F}));
    EXPECT_EQ(cell(1, 3), (std::vector<std::uint8_t>{0xB2, 0x1B}));
    EXPECT_EQ(cell(1, 80), (std::vector<std::uint8_t>{0xB0, 0x1B}));
    EXPECT_EQ(cell(13, 40), (std::vector<std::uint8_t>{0x82, 0x1B}));
    EXPECT_EQ(cell(13, 41), (std::vector<std::uint8_t>{0x20, 0x1B}));
    EXPECT_EQ(cell(25, 79), (std::vector<std::uint8_t>{0xC4, 0x1B}));
    EXPECT_EQ(cell(25, 80), (std::vector<std::uint8_t>{0x01, 0xC0}));
}

TEST(ArtSource, AcceptsCrLfLineEndsAByteOrderMarkAndNoFinalLineEnd) {
    Layers layers;
    layers.glyphs[3] = Layers::repeat("▀▄", 40);
    const ScreenCells expected = compileArt(layers.art());

    ArtLayers variant = layers.art("\r\n");
    variant.glyphs.text = "\xEF\xBB\xBF" + variant.glyphs.text;
    // Two characters go because the final line end is "\r\n" here.
    variant.foreground.text.pop_back();
    variant.foreground.text.pop_back();
    EXPECT_EQ(compileArt(variant), expected);
}

// Positions in the messages count from 1, and columns count characters, not bytes: 80 three-byte
// glyphs and an "x" put the fault at column 81. Faults of a whole line or of the line count give
// no column. A blank colour digit is reported by its byte value, 32.
TEST(ArtSource, NamesLayerLineAndColumnOfEveryFault) {
    struct Case {
        const char* fault;
        void (*spoil)(Layers&);
        std::string message;
    };
    const Case cases[] = {
        {"character without a glyph",
         [](Layers& l) { l.glyphs[2] = "abcd€" + std::string(75, ' '); },
         "art.txt:3:5: U+20AC '€' has no code page 437 glyph"},
        {"tab", [](Layers& l) { l.glyphs[0] = std::string(9, ' ') + "\t" + std::string(70, ' '); },
         "art.txt:1:10: U+0009 has no code page 437 glyph"},
        {"short line", [](Layers& l) { l.glyphs[6] = Layers::repeat("▓", 79); },
         "art.txt:7: line has 79 characters, expected 80"},
        {"long line", [](Layers& l) { l.glyphs[1] += "x"; },
         "art.txt:2:81: line is too long: a row has 80 characters"},
        {"malformed UTF-8",
         [](Layers& l) { l.glyphs[3] = std::string(9, ' ') + "\xC3" + std::string(70, ' '); },
         "art.txt:4:10: malformed UTF-8"},
        {"overlong UTF-8", [](Layers& l) { l.glyphs[3] = "\xC1\x81" + std::string(79, ' '); },
         "art.txt:4:1: malformed UTF-8"},
        {"too few lines", [](Layers& l) { l.glyphs.pop_back(); },
         "art.txt:24: only 24 lines, expected 25"},
        {"too many lines", [](Layers& l) { l.glyphs.push_back(std::string(80, ' ')); },
         "art.txt:26: too many lines: the picture has 25 rows"},
        {"non-hex foreground", [](Layers& l) { l.foreground[4][5] = 'g'; },
         "art.fg:5:6: 'g' is not a hex colour digit 0-9/A-F"},
        {"blank in background", [](Layers& l) { l.background[0][0] = ' '; },
         "art.bg:1:1: byte 32 is not a hex colour digit 0-9/A-F"},
        {"short colour line", [](Layers& l) { l.background[24].pop_back(); },
         "art.bg:25: line has 79 characters, expected 80"},
    };
    for (const Case& c : cases) {
        // Fresh layers for each case keep one fault from hiding another.
        Layers layers;
        c.spoil(layers);
        EXPECT_EQ(errorOf(layers.art()), c.message) << c.fault;
    }
}

}  // namespace
}  // namespace oxu::tools
