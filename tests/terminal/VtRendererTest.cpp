#include "platform/terminal/VtRenderer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "VtermTerminal.h"
#include "platform/Cp437.h"
#include "platform/terminal/AsciiGlyphs.h"

namespace oxu::platform::terminal {
namespace {

using test::VtermTerminal;

constexpr std::array<std::uint8_t, 16> defaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                         56, 57, 58, 59, 60, 61, 62, 63};

// The emulated display a test draws: 80 x 25 cells, palette, border and cursor.
struct Display {
    int columns = 80;
    int rows = 25;
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(80 * 25 * 2);
    std::array<std::uint8_t, 16> palette = defaultPalette;
    std::uint8_t border = 0;
    BiosPosition cursor{};
    bool cursorVisible = false;

    Display() {
        for (std::size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
    }
    void set(int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
        cells[std::size_t(row * columns + column) * 2] = glyph;
        cells[std::size_t(row * columns + column) * 2 + 1] = attribute;
    }
    std::uint8_t glyph(int row, int column) const {
        return cells[std::size_t(row * columns + column) * 2];
    }
    std::uint8_t attribute(int row, int column) const {
        return cells[std::size_t(row * columns + column) * 2 + 1];
    }
    ScreenSnapshot image() const {
        ScreenSnapshot s;
        s.columns = columns;
        s.rows = rows;
        for (std::size_t i = 0; i + 1 < cells.size(); i += 2)
            s.cells.push_back({cells[i], cells[i + 1]});
        s.palette = palette;
        s.border = border;
        s.cursor = cursor;
        s.cursorShape = cursorVisible ? CursorShape{6, 7} : CursorShape{0x20, 0};
        return s;
    }
};

// The IBM PC's 16 colours in ANSI order, for the 16-colour mode.
constexpr Rgb ansiAsPc[16] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                              {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                              {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                              {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};

// The colour a cell shows on the emulated terminal, as RGB.
std::optional<Rgb> shownColour(const VtermTerminal& vt, const VTermColor& c, ColourMode mode) {
    switch (mode) {
        case ColourMode::Palette:
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 16) return std::nullopt;
            return vt.slot(c.indexed.idx);
        case ColourMode::Direct:
            if (!VTERM_COLOR_IS_RGB(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) ||
                VTERM_COLOR_IS_DEFAULT_BG(&c))
                return std::nullopt;
            return Rgb{c.rgb.red, c.rgb.green, c.rgb.blue};
        case ColourMode::Colours256:
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx < 16) return std::nullopt;
            return xterm256ToRgb(c.indexed.idx);
        case ColourMode::Colours16:
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx >= 16) return std::nullopt;
            return ansiAsPc[c.indexed.idx];
        case ColourMode::Monochrome:
            return std::nullopt;
    }
    return std::nullopt;
}

bool close(Rgb a, Rgb b, ColourMode mode) {
    const int tolerance = mode == ColourMode::Colours256 ? 40 : 0;
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

std::string rgbText(std::optional<Rgb> c) {
    if (!c) return "none";
    return std::to_string(c->red) + "," + std::to_string(c->green) + "," + std::to_string(c->blue);
}

char32_t expectedGlyph(std::uint8_t glyph, bool utf8) {
    if (!utf8) return char32_t(asciiGlyph(glyph));
    if (glyph == 0xFF) return U' ';  // the no-break space shows as a space
    return cp437ToUnicode(glyph);
}

// Compares every cell of the emulated terminal with the display: glyph, colours, blink,
// and the border colour around it. A blank shows only its background.
::testing::AssertionResult showsDisplay(const VtermTerminal& vt, const Display& d,
                                        const RendererOptions& o, int width, int height) {
    const ColourMode mode = o.colours;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const test::ShownCell s = vt.cell(r, c);
            const char32_t glyph = s.glyph == 0 ? U' ' : s.glyph;
            auto where = [&] {
                return "at row " + std::to_string(r) + " column " + std::to_string(c) + ": ";
            };
            if (r >= d.rows || c >= d.columns) {
                if (glyph != U' ')
                    return ::testing::AssertionFailure() << where() << "border glyph";
                if (mode == ColourMode::Monochrome) continue;
                const auto bg = shownColour(vt, s.bg, mode);
                const Rgb want = egaToRgb(d.border);
                if (!bg || !close(*bg, want, mode))
                    return ::testing::AssertionFailure()
                           << where() << "border " << rgbText(bg) << " not " << rgbText(want);
                continue;
            }
            const std::uint8_t attr = d.attribute(r, c);
            const Rgb fgWant = egaToRgb(d.palette[attr & 15]);
            const Rgb bgWant = egaToRgb(d.palette[(attr >> 4) & 7]);
            char32_t glyphWant = expectedGlyph(d.glyph(r, c), o.utf8);
            if (mode == ColourMode::Monochrome) {
                if (d.palette[attr & 15] == d.palette[(attr >> 4) & 7]) glyphWant = U' ';
                const bool reverseWant = luminance(bgWant) > luminance(fgWant);
                if (s.reverse != reverseWant)
                    return ::testing::AssertionFailure() << where() << "reverse";
            }
            if (glyph != glyphWant)
                return ::testing::AssertionFailure()
                       << where() << "glyph U+" << std::hex << unsigned(glyph) << " not U+"
                       << unsigned(glyphWant);
            if (mode == ColourMode::Monochrome) {
                if (glyphWant != U' ' && s.blink != ((attr & 0x80) != 0))
                    return ::testing::AssertionFailure() << where() << "blink";
                continue;
            }
            const auto bg = shownColour(vt, s.bg, mode);
            if (!bg || !close(*bg, bgWant, mode))
                return ::testing::AssertionFailure()
                       << where() << "background " << rgbText(bg) << " not " << rgbText(bgWant);
            if (glyphWant == U' ') continue;
            // The Linux console shows colours 8-15 as 0-7 in bold.
            VTermColor fgShown = s.fg;
            if (o.paletteSequence == PaletteSequence::LinuxConsole && s.bold &&
                VTERM_COLOR_IS_INDEXED(&fgShown) && fgShown.indexed.idx < 8)
                fgShown.indexed.idx += 8;
            const auto fg = shownColour(vt, fgShown, mode);
            if (!fg || !close(*fg, fgWant, mode))
                return ::testing::AssertionFailure()
                       << where() << "foreground " << rgbText(fg) << " not " << rgbText(fgWant);
            if (s.blink != ((attr & 0x80) != 0))
                return ::testing::AssertionFailure() << where() << "blink";
        }
    }
    const bool cursorShown = d.cursorVisible && d.cursor.row < std::min(d.rows, height) &&
                             d.cursor.column < std::min(d.columns, width);
    if (vt.cursorVisible() != cursorShown)
        return ::testing::AssertionFailure() << "cursor visible " << vt.cursorVisible();
    if (cursorShown && vt.cursor() != std::pair<int, int>(d.cursor.row, d.cursor.column))
        return ::testing::AssertionFailure()
               << "cursor at " << vt.cursor().first << "," << vt.cursor().second;
    return ::testing::AssertionSuccess();
}

// Bytes outside control sequences are glyphs only: no control character but the
// carriage return and backspace of cursor moves, and after every glyph beyond ASCII
// the next glyph is placed by an absolute cursor position.
::testing::AssertionResult glyphsAreSafe(std::string_view bytes) {
    bool needPlace = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = std::uint8_t(bytes[i]);
        if (b == 0x1B) {
            if (i + 1 < bytes.size() && bytes[i + 1] == ']') {
                // The Linux console's palette entries have no end mark.
                const char kind = i + 2 < bytes.size() ? bytes[i + 2] : 0;
                const std::size_t end = kind == 'P'   ? i + 9
                                        : kind == 'R' ? i + 2
                                                      : bytes.find('\a', i);
                if (end >= bytes.size()) return ::testing::AssertionFailure() << "unended OSC";
                i = end + 1;
                continue;
            }
            std::size_t j = i + 2;
            while (j < bytes.size() && (std::uint8_t(bytes[j]) < 0x40 || bytes[j] > 0x7E))
                ++j;
            if (bytes[j] == 'H' || bytes[j] == 'G') needPlace = false;
            i = j + 1;
            continue;
        }
        if (b == '\r' || b == '\b') {
            needPlace = needPlace && b == '\b';
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F)
            return ::testing::AssertionFailure() << "control byte " << int(b) << " at " << i;
        if (needPlace)
            return ::testing::AssertionFailure() << "glyph right after a wide-capable one at " << i;
        if (b >= 0x80) {
            needPlace = true;
            i += b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        } else {
            ++i;
        }
    }
    return ::testing::AssertionSuccess();
}

// Every glyph with a spread of attributes: cell i holds glyph i mod 256, and the
// attributes run through all 256 values.
Display everyGlyph() {
    Display d;
    for (int i = 0; i < 80 * 25; ++i)
        d.set(i / 80, i % 80, std::uint8_t(i), std::uint8_t(i * 7 + i / 256));
    return d;
}

constexpr ColourMode allModes[] = {ColourMode::Palette, ColourMode::Direct, ColourMode::Colours256,
                                   ColourMode::Colours16, ColourMode::Monochrome};

TEST(VtRenderer, DrawsEveryGlyphAndAttributeInEachColourMode) {
    const Display d = everyGlyph();
    for (const ColourMode mode : allModes) {
        for (const bool utf8 : {true, false}) {
            RendererOptions o;
            o.colours = mode;
            o.utf8 = utf8;
            VtRenderer renderer(o, 80, 25);
            VtermTerminal vt(80, 25);
            const std::string bytes = renderer.update(d.image());
            vt.feed(bytes);
            EXPECT_TRUE(showsDisplay(vt, d, o, 80, 25)) << colourModeName(mode) << " utf8 " << utf8;
            EXPECT_TRUE(glyphsAreSafe(bytes)) << colourModeName(mode);
            if (!utf8) {
                for (const char b : bytes)
                    ASSERT_LT(std::uint8_t(b), 0x80) << "non-ASCII byte in ASCII mode";
            }
        }
    }
}

TEST(VtRenderer, TrustedGlyphWidthsNeedNoPlacing) {
    const Display d = everyGlyph();
    RendererOptions guarded, trusted;
    trusted.trustGlyphWidths = true;
    VtRenderer a(guarded, 80, 25), b(trusted, 80, 25);
    VtermTerminal vt(80, 25);
    const std::string bytes = b.update(d.image());
    vt.feed(bytes);
    EXPECT_TRUE(showsDisplay(vt, d, trusted, 80, 25));
    EXPECT_LT(bytes.size(), a.update(d.image()).size());
}

// Runs of one glyph in one colour go out as the glyph and a repeat where the terminal
// has one, and never for a glyph whose width is not known.
TEST(VtRenderer, RunsOfOneGlyphAreRepeatedWhereTheTerminalCan) {
    Display d;
    for (int c = 0; c < 80; ++c) {
        d.set(3, c, 0xC4, 0x1E);                // a box-drawing line
        d.set(5, c, c < 40 ? '=' : ' ', 0x4F);  // text, then blanks on red
        d.set(7, c, c % 2 ? 0xDB : ' ', 0x02);  // no run at all
    }
    struct Case {
        bool repeat;
        bool beyondAscii;  // the terminal repeats glyphs outside ASCII too
        bool trusted;
        bool lineRepeated;
        bool textRepeated;
    };
    for (const Case& k :
         {Case{true, true, true, true, true}, Case{true, true, false, false, true},
          Case{true, false, true, false, true}, Case{false, true, true, false, false}}) {
        RendererOptions o;
        o.repeat = k.repeat;
        o.repeatBeyondAscii = k.beyondAscii;
        o.trustGlyphWidths = k.trusted;
        VtRenderer renderer(o, 80, 25);
        VtermTerminal vt(80, 25);
        const std::string bytes = renderer.update(d.image());
        vt.feed(bytes);
        EXPECT_TRUE(showsDisplay(vt, d, o, 80, 25));
        EXPECT_EQ(bytes.find("\u2500\x1b[") != std::string::npos &&
                      bytes.find("\u2500\x1b[79b") != std::string::npos,
                  k.lineRepeated)
            << k.repeat << k.beyondAscii << k.trusted;
        EXPECT_EQ(bytes.find("=\x1b[39b") != std::string::npos, k.textRepeated)
            << k.repeat << k.beyondAscii << k.trusted;
    }
}

TEST(VtRenderer, TheLinuxConsoleGetsItsOwnPaletteSequencesAndBrightColoursInBold) {
    RendererOptions o;
    o.colours = ColourMode::Palette;
    o.paletteSequence = PaletteSequence::LinuxConsole;
    Display d = everyGlyph();
    VtRenderer renderer(o, 80, 25);
    VtermTerminal vt(80, 25);
    const std::string bytes = renderer.update(d.image());
    vt.feed(bytes);
    EXPECT_TRUE(showsDisplay(vt, d, o, 80, 25));
    EXPECT_EQ(vt.oscPaletteChanges(), 16);
    EXPECT_NE(bytes.find("\x1b]P10000aa"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b]P6aa5500"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b]4;"), std::string::npos);
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_of("mHGJK@PbABCDhl", at + 2);
        if (bytes[end] != 'm') continue;
        std::stringstream params(bytes.substr(at + 2, end - at - 2));
        for (std::string p; std::getline(params, p, ';');)
            EXPECT_FALSE(p.size() == 2 && p[0] == '9') << "SGR " << p;
    }
    d.palette[1] = 9;
    EXPECT_EQ(renderer.update(d.image()), "\x1b]P10000ff");
}

// The last update hands the screen back: what is in the DOS console's colours (grey
// text and blanks on black, the black border) takes the terminal's default colours,
// blanks with the default foreground too; every other colour keeps its colour, as a
// value, since the terminal's own palette comes back right after.
TEST(VtRenderer, TheHandBackShowsTheConsoleColoursInTheTerminalsOwn) {
    struct Case {
        ColourMode mode;
        ColourMode handBack;
        ColourMode kept;  // how the kept colours are shown
    };
    const Case cases[] = {
        {ColourMode::Palette, ColourMode::Direct, ColourMode::Direct},
        {ColourMode::Palette, ColourMode::Colours256, ColourMode::Colours256},
        {ColourMode::Direct, ColourMode::Direct, ColourMode::Direct},
        {ColourMode::Colours16, ColourMode::Direct, ColourMode::Colours16},
        {ColourMode::Monochrome, ColourMode::Direct, ColourMode::Monochrome},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(colourModeName(k.mode));
        RendererOptions o;
        o.colours = k.mode;
        o.handBackColours = k.handBack;
        o.borderSlot = true;
        o.synchronizedOutput = true;
        VtRenderer renderer(o, 90, 27);
        VtermTerminal vt(90, 27);
        // The marquee's last frame, then the final clear with the credits.
        Display d;
        const std::string marquee = "founder: fen mirow";
        for (std::size_t i = 0; i < marquee.size(); ++i)
            d.set(20, 10 + int(i), std::uint8_t(marquee[i]), 0x01);
        d.palette[1] = 11;
        vt.feed(renderer.update(d.image()));
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                d.set(r, c, ' ', 0x00);
        const std::string credit = "artwork by fen mirow [oxu]";
        for (std::size_t i = 0; i < credit.size(); ++i)
            d.set(0, int(i), std::uint8_t(credit[i]), 0x07);
        d.set(1, 0, 'W', 0x1F);  // white on blue
        d.set(1, 1, 'B', 0x87);  // blinking grey
        d.palette = defaultPalette;
        d.cursor = {2, 0};
        d.cursorVisible = true;
        vt.feed(renderer.update(d.image()));
        const std::string bytes = renderer.handBack(d.image());
        vt.feed(bytes);
        EXPECT_EQ(vt.synchronizedUpdates(), 3);
        EXPECT_EQ(vt.unpairedSynchronizedUpdates(), 0);
        EXPECT_FALSE(vt.insideSynchronizedUpdate());
        for (int r = 0; r < 27; ++r) {
            for (int c = 0; c < 90; ++c) {
                if (r == 1 && c < 2) continue;
                const test::ShownCell s = vt.cell(r, c);
                ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&s.fg) && VTERM_COLOR_IS_DEFAULT_BG(&s.bg) &&
                            !s.blink && !s.bold && !s.reverse)
                    << "row " << r << " column " << c << " in the terminal's colours";
            }
        }
        EXPECT_EQ(vt.cell(0, 0).glyph, U'a');
        EXPECT_EQ(vt.cursor(), (std::pair{2, 0}));
        EXPECT_TRUE(vt.cursorVisible());
        const test::ShownCell white = vt.cell(1, 0), blinking = vt.cell(1, 1);
        EXPECT_TRUE(blinking.blink);
        if (k.kept == ColourMode::Monochrome) {
            EXPECT_TRUE(white.bold);
            continue;
        }
        EXPECT_EQ(shownColour(vt, white.fg, k.kept), k.kept == ColourMode::Colours256
                                                         ? xterm256ToRgb(nearestOf256(egaToRgb(63)))
                                                         : egaToRgb(63));
        EXPECT_EQ(shownColour(vt, white.bg, k.kept), k.kept == ColourMode::Colours256
                                                         ? xterm256ToRgb(nearestOf256(egaToRgb(1)))
                                                         : egaToRgb(1));
        EXPECT_FALSE(VTERM_COLOR_IS_DEFAULT_FG(&blinking.fg));
    }
}

TEST(VtRenderer, SendsNothingWhenNothingChanged) {
    Display d = everyGlyph();
    d.cursorVisible = true;
    d.cursor = {2, 0};
    VtRenderer renderer({}, 80, 25);
    EXPECT_FALSE(renderer.update(d.image()).empty());
    EXPECT_EQ(renderer.update(d.image()), "");
}

TEST(VtRenderer, CursorIsHiddenBeforeTheFirstCellsAreDrawn) {
    const Display d = everyGlyph();
    VtRenderer renderer({}, 80, 25);
    VtermTerminal vt(80, 25);
    ASSERT_TRUE(vt.cursorVisible());
    const std::string bytes = renderer.update(d.image());
    vt.feed(bytes.substr(0, bytes.find("\x1b[2J") + 4));
    EXPECT_FALSE(vt.cursorVisible()) << "hidden before the screen is cleared";
    vt.feed(bytes.substr(bytes.find("\x1b[2J") + 4));
    EXPECT_TRUE(showsDisplay(vt, d, {}, 80, 25));
}

TEST(VtRenderer, PaletteRegisterWriteIsOnePaletteChange) {
    RendererOptions o;
    o.colours = ColourMode::Palette;
    o.borderSlot = true;
    Display d = everyGlyph();
    VtRenderer renderer(o, 80, 25);
    VtermTerminal vt(80, 25);
    vt.feed(renderer.update(d.image()));
    EXPECT_EQ(vt.oscPaletteChanges(), 17);
    vt.takeDamage();
    d.palette[1] = 9;
    const std::string bytes = renderer.update(d.image());
    vt.feed(bytes);
    EXPECT_EQ(vt.oscPaletteChanges(), 18);
    EXPECT_EQ(bytes, "\x1b]4;1;rgb:00/00/ff\a");
    EXPECT_TRUE(vt.takeDamage().empty());
    EXPECT_TRUE(showsDisplay(vt, d, o, 80, 25));
}

TEST(VtRenderer, DirectColourRepaintsExactlyTheCellsUsingTheIndex) {
    for (const ColourMode mode : {ColourMode::Direct, ColourMode::Colours256}) {
        RendererOptions o;
        o.colours = mode;
        Display d = everyGlyph();
        VtRenderer renderer(o, 80, 25);
        VtermTerminal vt(80, 25);
        vt.feed(renderer.update(d.image()));
        vt.takeDamage();
        d.palette[1] = 9;
        vt.feed(renderer.update(d.image()));
        std::set<std::pair<int, int>> usingIndex;
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                const std::uint8_t a = d.attribute(r, c), g = d.glyph(r, c);
                const bool blank = g == 0 || g == ' ' || g == 0xFF;
                if (((a & 15) == 1 && !blank) || ((a >> 4) & 7) == 1) usingIndex.insert({r, c});
            }
        }
        EXPECT_EQ(vt.takeDamage(), usingIndex) << colourModeName(mode);
        EXPECT_TRUE(showsDisplay(vt, d, o, 80, 25)) << colourModeName(mode);
    }
}

TEST(VtRenderer, ScrolledRowIsShiftedNotRedrawn) {
    RendererOptions o;
    o.colours = ColourMode::Palette;
    Display d;
    const std::string text = "   the roster scrolls from right to left, one column a frame ...   ";
    auto frame = [&](int offset) {
        for (int c = 3; c < 76; ++c)
            d.set(20, c, std::uint8_t(text[std::size_t(c + offset) % text.size()]), 0x01);
        d.set(20, 2, 0xB3, 0x0F);
        d.set(20, 76, 0xB3, 0x0F);
    };
    frame(0);
    VtRenderer renderer(o, 80, 25);
    VtermTerminal vt(80, 25);
    vt.feed(renderer.update(d.image()));
    for (int offset = 1; offset < 20; ++offset) {
        frame(offset);
        d.palette[1] = std::uint8_t(offset % 2 ? 9 : 3);
        const std::string bytes = renderer.update(d.image());
        vt.feed(bytes);
        ASSERT_TRUE(showsDisplay(vt, d, o, 80, 25)) << "frame " << offset;
        EXPECT_NE(bytes.find("\x1b[P"), std::string::npos) << "frame " << offset;
        EXPECT_NE(bytes.find("\x1b[@"), std::string::npos) << "frame " << offset;
    }
}

TEST(VtRenderer, ResizeRedrawsWhatFitsAndFillsTheRestWithTheBorder) {
    for (const ColourMode mode : {ColourMode::Palette, ColourMode::Direct}) {
        RendererOptions o;
        o.colours = mode;
        o.borderSlot = true;
        Display d = everyGlyph();
        d.border = 20;
        d.cursorVisible = true;
        d.cursor = {24, 79};
        VtRenderer renderer(o, 80, 25);
        VtermTerminal vt(80, 25);
        vt.feed(renderer.update(d.image()));
        ASSERT_TRUE(showsDisplay(vt, d, o, 80, 25));
        const std::pair<int, int> sizes[] = {{60, 20}, {120, 40}, {80, 25}, {81, 26}, {200, 60}};
        for (const auto& [w, h] : sizes) {
            vt.resize(w, h);
            renderer.resize(w, h);
            vt.feed(renderer.update(d.image()));
            EXPECT_TRUE(showsDisplay(vt, d, o, w, h)) << w << "x" << h << colourModeName(mode);
        }
    }
}

// A terminal may claim any size up to 65535 x 65535 cells: what it costs is the
// display and its border, never a cell of the renderer's for each cell claimed.
TEST(VtRenderer, AHugeTerminalCostsNoMoreThanTheScreenAndItsBorder) {
    const std::pair<int, int> sizes[] = {{40000, 40000}, {65535, 65535}, {65535, 1}, {1, 65535}};
    for (const bool erase : {true, false}) {
        RendererOptions o;
        o.backgroundColourErase = erase;
        o.repeat = true;
        Display d = everyGlyph();
        VtRenderer renderer(o, 80, 25);
        renderer.update(d.image());
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (erase ? " erasing" : ""));
            renderer.resize(w, h);
            EXPECT_LT(renderer.update(d.image()).size(), 200'000u);
            d.border = std::uint8_t(d.border + 9);
            EXPECT_LT(renderer.update(d.image()).size(), 100'000u) << "a new border colour";
        }
    }
}

// Random edits of every kind, each followed by one update: the terminal always shows
// the display.
TEST(VtRenderer, RandomEditsKeepTheTerminalEqualToTheDisplay) {
    // The largest is wider and taller than the cells the renderer keeps where the
    // terminal erases in the background colour: the border beyond them is erased.
    const std::pair<int, int> sizes[] = {{80, 25}, {100, 30}, {70, 20}, {300, 100}};
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return int(rng() % std::uint32_t(n)); };
        RendererOptions o;
        o.colours = allModes[seed % 4];  // monochrome is covered by the glyph test
        o.utf8 = seed % 5 != 0;
        o.synchronizedOutput = seed % 3 == 0;
        o.borderSlot = seed % 2 == 0;
        o.backgroundColourErase = seed % 7 != 0;
        o.repeat = seed % 4 != 3;
        o.repeatBeyondAscii = seed % 3 != 2;
        o.trustGlyphWidths = seed % 6 == 1;
        if (o.colours == ColourMode::Palette && seed % 8 == 0) {
            o.paletteSequence = PaletteSequence::LinuxConsole;
            o.borderSlot = false;
        }
        // The 16-colour mode shows the PC's 16 colours exactly, other values only nearly.
        auto colour = [&] {
            return o.colours == ColourMode::Colours16 ? defaultPalette[std::size_t(pick(16))]
                                                      : std::uint8_t(pick(64));
        };
        auto [w, h] = sizes[seed % std::size(sizes)];
        Display d = everyGlyph();
        VtRenderer renderer(o, w, h);
        VtermTerminal vt(w, h);
        vt.feed(renderer.update(d.image()));
        for (int step = 0; step < 40; ++step) {
            const int edits = 1 + pick(4);
            for (int e = 0; e < edits; ++e) {
                switch (pick(10)) {
                    case 0:
                        d.set(pick(25), pick(80), std::uint8_t(pick(256)), std::uint8_t(pick(256)));
                        break;
                    case 1: {  // a run of text in one attribute
                        const int r = pick(25), c = pick(80), n = 1 + pick(80 - c);
                        const auto a = std::uint8_t(pick(256));
                        for (int k = 0; k < n; ++k)
                            d.set(r, c + k, std::uint8_t(pick(256)), a);
                        break;
                    }
                    case 2: {  // part of a row moves sideways
                        const int r = pick(25), a = pick(60), b = a + 15 + pick(80 - a - 15);
                        const int k = pick(7) - 3;
                        Display before = d;
                        for (int c = a; c < b; ++c) {
                            const int from = c + k;
                            if (from >= a && from < b)
                                d.set(r, c, before.glyph(r, from), before.attribute(r, from));
                            else
                                d.set(r, c, std::uint8_t(pick(256)), before.attribute(r, c));
                        }
                        break;
                    }
                    case 3:
                        d.palette[std::size_t(pick(16))] = colour();
                        break;
                    case 4:
                        d.border = colour();
                        break;
                    case 5:
                        d.cursor = {std::uint8_t(pick(25)), std::uint8_t(pick(80))};
                        break;
                    case 6:
                        d.cursorVisible = !d.cursorVisible;
                        break;
                    case 7: {  // a row cleared to blanks
                        const int r = pick(25);
                        const auto a = std::uint8_t(pick(256));
                        for (int c = pick(80); c < 80; ++c)
                            d.set(r, c, ' ', a);
                        break;
                    }
                    case 9: {  // a run of one glyph in one attribute
                        const int r = pick(25), c = pick(80), n = 1 + pick(80 - c);
                        const auto g = std::uint8_t(pick(256)), a = std::uint8_t(pick(256));
                        for (int k = 0; k < n; ++k)
                            d.set(r, c + k, g, a);
                        break;
                    }
                    case 8:
                        if (pick(10) == 0) {
                            std::tie(w, h) = sizes[std::size_t(pick(int(std::size(sizes))))];
                            vt.resize(w, h);
                            renderer.resize(w, h);
                        }
                        break;
                }
            }
            // Without a colour for the border, it shows in colour 0: right while register 0
            // and the border hold the same value, as they do in the intro.
            if (o.colours == ColourMode::Palette && !o.borderSlot) d.border = d.palette[0];
            const std::string bytes = renderer.update(d.image());
            vt.feed(bytes);
            ASSERT_TRUE(showsDisplay(vt, d, o, w, h)) << "seed " << seed << " step " << step;
            if (!o.trustGlyphWidths) {
                ASSERT_TRUE(glyphsAreSafe(bytes)) << "seed " << seed << " step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace oxu::platform::terminal
