/*
 * Checks the renderer by its effect: a test fills a Display, passes its image to the renderer,
 * feeds the returned bytes to an emulated terminal and compares the cells shown with the Display.
 * Updates carry only changes since the last one, so renderer and terminal form a pair that must
 * see the same updates in the same order. Where the final picture cannot tell a cheap update from
 * a costly one, tests also look at the bytes themselves, their number, or the cells the terminal
 * reports as damaged.
 */
#include "platform/terminal/VtRenderer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "RendererTrial.h"

namespace oxu::platform::terminal {
namespace {

using test::allModes;
using test::defaultPalette;
using test::Display;
using test::everyGlyph;
using test::shownColour;
using test::VtermTerminal;

::testing::AssertionResult showsDisplay(const VtermTerminal& vt, const Display& d,
                                        const RendererOptions& o, int width, int height) {
    // The difference is a description of what does not match, passed on as the failure message, so
    // that a failed EXPECT_TRUE says what is wrong and not just "false".
    if (const auto difference = test::displayDifference(vt, d, o, width, height))
        return ::testing::AssertionFailure() << *difference;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult glyphsAreSafe(std::string_view bytes) {
    if (const auto fault = test::unsafeGlyph(bytes)) return ::testing::AssertionFailure() << *fault;
    return ::testing::AssertionSuccess();
}

// Each combination gets a new renderer and a new terminal, so the update under test is a first,
// full drawing and nothing left by an earlier mode can hide a missing cell.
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
            // ASCII mode is judged on the raw bytes, since a stray multi-byte character might
            // still look right in an emulator that decodes UTF-8.
            if (!utf8) {
                for (const char b : bytes)
                    ASSERT_LT(std::uint8_t(b), 0x80) << "non-ASCII byte in ASCII mode";
            }
        }
    }
}

// Both renderers draw the same display, but only the trusted one's bytes reach the terminal; the
// guarded one serves as the longer output to measure against. The picture is checked first,
// because fewer bytes prove nothing if cells are missing.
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
    // Three rows for three outcomes: row 3 is one run of 80 equal cells outside ASCII, row 5 has
    // 40 ASCII cells and then 40 blanks, and row 7 alternates, so no two neighbours are equal.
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
    // The line is repeated only with all three options on: the second case drops the trust in
    // widths, the third the repeat beyond ASCII, the fourth repeating altogether. The ASCII text
    // depends on the first option alone, so it is still repeated in the second and third cases.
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
        // The count leaves out the glyph already printed: 1 + 79 gives the 80 columns of the line,
        // and below 1 + 39 gives the 40 equals signs. A count of 80 would run one cell too far.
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
    // One change for each of the 16 palette registers, as no border slot is asked for here.
    EXPECT_EQ(vt.oscPaletteChanges(), 16);
    // In the console's form one hex digit names the register and six give its colour, with no
    // terminator: register 1 becomes 0000aa, and register 6 on the next line aa5500.
    EXPECT_NE(bytes.find("\x1b]P10000aa"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b]P6aa5500"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b]4;"), std::string::npos);
    // Walks over the control sequences: the first byte from the list after the introducer is taken
    // as the final one, and only those ending in m set attributes. Their parameters are split at
    // the semicolons, and a two-digit one starting with 9 fails, as 90 to 97 are the bright
    // foregrounds that bold must stand in for.
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_of("mHGJK@PbABCDhl", at + 2);
        if (bytes[end] != 'm') continue;
        std::stringstream params(bytes.substr(at + 2, end - at - 2));
        for (std::string p; std::getline(params, p, ';');)
            EXPECT_FALSE(p.size() == 2 && p[0] == '9') << "SGR " << p;
    }
    // EGA value 9 has bits 0 and 3 set, blue at two thirds plus blue at one third, aa + 55 = ff.
    // Comparing the whole output also proves that no cell is sent again.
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
    // In the two palette cases the kept colours are expected in the hand-back format, because an
    // index would change its meaning once the terminal's palette returns. The other cases expect
    // them in the mode the run used.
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
        // Ten columns and two rows larger than the display, so that there is a border on the right
        // and below to hand back as well.
        VtRenderer renderer(o, 90, 27);
        VtermTerminal vt(90, 27);
        // The marquee's last frame, then the final clear with the credits.
        Display d;
        const std::string marquee = "founder: fen mirow";
        for (std::size_t i = 0; i < marquee.size(); ++i)
            d.set(20, 10 + int(i), std::uint8_t(marquee[i]), 0x01);
        d.palette[1] = 11;
        vt.feed(renderer.update(d.image()));
        // Attribute 0x00 makes these blanks black on black, unlike the credit's 0x07. A blank
        // shows no foreground, so only the check of the default foreground below can tell whether
        // it was handed back too.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                d.set(r, c, ' ', 0x00);
        const std::string credit = "artwork by fen mirow [oxu]";
        for (std::size_t i = 0; i < credit.size(); ++i)
            d.set(0, int(i), std::uint8_t(credit[i]), 0x07);
        d.set(1, 0, 'W', 0x1F);  // white on blue
        // In 0x87 bit 7 is the blink and the low four bits are colour 7, the same grey as the
        // credit. The blink alone sets this cell apart from those that take the default colours.
        d.set(1, 1, 'B', 0x87);  // blinking grey
        d.palette = defaultPalette;
        d.cursor = {2, 0};
        d.cursorVisible = true;
        vt.feed(renderer.update(d.image()));
        const std::string bytes = renderer.handBack(d.image());
        vt.feed(bytes);
        // Two updates and the hand-back, each wrapped in exactly one begin and end pair; a pair
        // left open could keep the terminal from showing the last picture.
        EXPECT_EQ(vt.synchronizedUpdates(), 3);
        EXPECT_EQ(vt.unpairedSynchronizedUpdates(), 0);
        EXPECT_FALSE(vt.insideSynchronizedUpdate());
        for (int r = 0; r < 27; ++r) {
            for (int c = 0; c < 90; ++c) {
                // The two coloured cells are the exception and are checked on their own below; the
                // other cells, border included, must be plain.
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
        // Without colours, white can only differ from grey by being bold, so there are no colour
        // values left to compare.
        if (k.kept == ColourMode::Monochrome) {
            EXPECT_TRUE(white.bold);
            continue;
        }
        // EGA value 63 has all six bits set, which is full white, and value 1 below is the blue of
        // register 1. With 256 colours the nearest entry is expected, so the exact value is first
        // put through the same rounding.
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
    // The 4 is the length of the clear sequence itself, so the terminal stops right after
    // clearing, before it has seen any cell. The rest is fed afterwards to show that the split
    // lost nothing.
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
    // Sixteen registers and the border's own slot. The terminal's count keeps running, so the
    // single write below brings it to 18.
    EXPECT_EQ(vt.oscPaletteChanges(), 17);
    // Taking the damage also empties it, so that the next call reports only what the second update
    // touched.
    vt.takeDamage();
    d.palette[1] = 9;
    const std::string bytes = renderer.update(d.image());
    vt.feed(bytes);
    EXPECT_EQ(vt.oscPaletteChanges(), 18);
    EXPECT_EQ(bytes, "\x1b]4;1;rgb:00/00/ff\a");
    // The cells name their colour by index, so the terminal recolours them by itself and none
    // needs to be drawn again.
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
                // The foreground counts only where the glyph has ink. The background is masked
                // with 7 because bit 7 is the blink: 0x91 has background 1, while a blank in 0x81
                // uses index 1 nowhere visible.
                if (((a & 15) == 1 && !blank) || ((a >> 4) & 7) == 1) usingIndex.insert({r, c});
            }
        }
        // Equality of the sets works both ways: a missing cell would keep the old colour, and an
        // extra one would be a needless repaint.
        EXPECT_EQ(vt.takeDamage(), usingIndex) << colourModeName(mode);
        EXPECT_TRUE(showsDisplay(vt, d, o, 80, 25)) << colourModeName(mode);
    }
}

TEST(VtRenderer, ScrolledRowIsShiftedNotRedrawn) {
    RendererOptions o;
    o.colours = ColourMode::Palette;
    Display d;
    const std::string text = "   the roster scrolls from right to left, one column a frame ...   ";
    // Fills columns 3 to 75 from the text, wrapping at its end, so each higher offset moves the
    // row one column left: column 3 shows text[3] at offset 0 and text[4] at offset 1. The bars at
    // columns 2 and 76 stay where they are.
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
        // The colour of the text changes with every frame as well, which must not turn the shift
        // into a redraw.
        d.palette[1] = std::uint8_t(offset % 2 ? 9 : 3);
        const std::string bytes = renderer.update(d.image());
        vt.feed(bytes);
        ASSERT_TRUE(showsDisplay(vt, d, o, 80, 25)) << "frame " << offset;
        // Deleting one character pulls the row left, the bar at column 76 included; inserting one
        // puts the bar and what follows back in place. Both are therefore needed in each frame.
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
        // The display's last cell, which lies outside the 60 x 20 terminal, so the cursor is also
        // tried where it cannot be shown.
        d.cursor = {24, 79};
        VtRenderer renderer(o, 80, 25);
        VtermTerminal vt(80, 25);
        vt.feed(renderer.update(d.image()));
        ASSERT_TRUE(showsDisplay(vt, d, o, 80, 25));
        const std::pair<int, int> sizes[] = {{60, 20}, {120, 40}, {80, 25}, {81, 26}, {200, 60}};
        for (const auto& [w, h] : sizes) {
            // The terminal and the renderer must have the same size before the update is made.
            // Both live on through the list, so each size starts from what the previous one left
            // behind.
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
    // Squares and single lines in both directions: 40000 x 40000 is 1.6 billion cells, so work
    // done for each cell would far exceed the limits below.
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
            // Only the border differs from the update before, so the limit is half that of the
            // redraw after a resize.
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
    // The options follow the seed with different periods, so they meet in many combinations and a
    // failing seed can be run again alone. Seed 7, for example, takes allModes[3] with UTF-8 and
    // trusted widths, but no synchronized output, border slot, background erase or repeat.
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        std::mt19937 rng(seed);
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
            // A multiple of 8 is even, so the border slot was switched on above. The console's
            // sequence has a single hex digit for the register, which the 16 palette entries use
            // up.
            o.borderSlot = false;
        }
        // The callback gives a number from 0 to n - 1, so n must be above zero. A plain remainder
        // of mt19937 yields the same sequence with every standard library, which the standard
        // distributions do not promise.
        const auto difference =
            test::rendererTrial(o, sizes[seed % std::size(sizes)], sizes, 40,
                                [&rng](int n) { return int(rng() % std::uint32_t(n)); });
        ASSERT_FALSE(difference) << "seed " << seed << " " << *difference;
    }
}

}  // namespace
}  // namespace oxu::platform::terminal
