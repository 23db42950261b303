#include "platform/terminal/TerminalCaps.h"

#include <gtest/gtest.h>

#include "platform/terminal/TerminalSession.h"

namespace oxu::platform::terminal {
namespace {

const std::string deviceAttributes = "\x1b[?62;22c";

TEST(TerminalCaps, RepliesAreSortedFromTypedBytes) {
    const QueryReplies r = parseReplies(
        "\x1b[5;10R\x1b]4;0;rgb:0000/0000/0000\x1b\\x\x1b]4;16;rgb:1/2/3\a\x1b[?2026;2$y"
        "\x1b[?1u" +
            deviceAttributes,
        true);
    EXPECT_EQ(r.cursorReports, (std::vector<std::pair<int, int>>{{5, 10}}));
    EXPECT_EQ(r.palette[0], "rgb:0000/0000/0000");
    EXPECT_EQ(r.palette[16], "rgb:1111/2222/3333");
    EXPECT_FALSE(r.palette[1]);
    EXPECT_EQ(r.synchronizedOutput, true);
    EXPECT_TRUE(r.kittyKeyboard);
    EXPECT_TRUE(r.deviceAttributes);
    EXPECT_EQ(r.otherBytes, "x");
}

// Whole rounds as terminals answer them, first reply to last, and what each decides:
// the colour mode, where the cursor stood, synchronized output, the kitty keyboard
// protocol, the repeat, the glyphs' widths, whether the round was answered at all, and
// the keys typed meanwhile.
TEST(TerminalCaps, EachRoundOfRepliesDecidesTheCaps) {
    const auto description = [](std::optional<int> colours, bool direct, bool utf8, bool repeat,
                                bool linuxConsole = false) {
        TerminalDescription d;
        d.colours = colours;
        d.directColour = direct;
        d.utf8 = utf8;
        d.repeat = repeat;
        d.linuxConsole = linuxConsole;
        return d;
    };
    // Colours 0-16 as found, each ended by `end`: black but for entry 1's usual red.
    const auto coloursFound = [](const std::string& end) {
        std::string s;
        for (int i = 0; i <= 16; ++i)
            s += "\x1b]4;" + std::to_string(i) + (i == 1 ? ";rgb:cdcd/0000/0000" : ";rgb:0/0/0") +
                 end;
        return s;
    };
    const std::string readBack = "\x1b]4;1;rgb:cdcd/0101/0000\x1b\\";
    struct Expected {
        ColourMode mode = ColourMode::Direct;
        std::optional<std::pair<int, int>> cursor{};
        bool synchronized = false;
        bool kitty = false;
        bool repeat = false;
        bool repeatBeyondAscii = false;
        bool trustGlyphWidths = false;
        bool answered = true;
        std::string typed{};
    };
    struct Case {
        const char* terminal;
        TerminalDescription description;
        std::string replies;
        Expected expected;
    };
    const Case cases[] = {
        {"xterm: every reply, no synchronized output",
         description(256, false, true, true),
         "\x1b[5;1R" + coloursFound("\x1b\\") + "\x1b[1;2R\x1b[1;3R\x1b[1;6R\x1b[1;9R" + readBack +
             "\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;18;21;22c",
         {.mode = ColourMode::Palette,
          .cursor = std::pair{5, 1},
          .repeat = true,
          .repeatBeyondAscii = true,
          .trustGlyphWidths = true}},
        {"VTE: no repeat in terminfo, synchronized output",
         description(256, true, true, false),
         "\x1b[12;40R" + coloursFound("\x1b\\") + "\x1b[1;2R\x1b[1;3R" + readBack +
             "\x1b[?2026;2$y\x1b[?65;1;9c",
         {.mode = ColourMode::Palette,
          .cursor = std::pair{12, 40},
          .synchronized = true,
          .trustGlyphWidths = true}},
        {"kitty: the keyboard protocol, the smiley drawn wide",
         description(256, true, true, true),
         "\x1b[1;1R" + coloursFound("\x1b\\") + "\x1b[1;2R\x1b[1;4R\x1b[1;7R\x1b[1;10R" + readBack +
             "\x1b[?2026;2$y\x1b[?0u\x1b[?62;c",
         {.mode = ColourMode::Palette,
          .cursor = std::pair{1, 1},
          .synchronized = true,
          .kitty = true,
          .repeat = true,
          .repeatBeyondAscii = true}},
        {"rxvt-unicode: replies ended by a lone ESC, repeat of ASCII only",
         description(88, false, true, true),
         "\x1b[3;3R" + coloursFound("\x1b") + "\x1b[1;2R\x1b[1;3R\x1b[1;6R\x1b[1;7R" +
             "\x1b]4;1;rgb:cdcd/0101/0000\x1b\x1b[?1;2c",
         {.mode = ColourMode::Palette,
          .cursor = std::pair{3, 3},
          .repeat = true,
          .trustGlyphWidths = true}},
        {"Konsole: its own colours read back, whatever was set",
         description(256, true, true, false),
         "\x1b[2;1R" + coloursFound("\x1b\\") + "\x1b[1;2R\x1b[1;3R" +
             "\x1b]4;1;rgb:b2b2/1818/1818\x1b\\\x1b[?62;c",
         {.mode = ColourMode::Direct, .cursor = std::pair{2, 1}, .trustGlyphWidths = true}},
        {"the Linux console: asked the cursor, the glyphs and the attributes",
         description(8, false, true, false, true),
         "\x1b[25;1R\x1b[1;2R\x1b[1;3R\x1b[?6c",
         {.mode = ColourMode::Palette, .cursor = std::pair{25, 1}, .trustGlyphWidths = true}},
        {"an ASCII terminal that answers the attributes alone",
         description(8, false, false, false),
         "\x1b[?1;0c",
         {.mode = ColourMode::Colours16}},
        {"silence, and no terminfo entry",
         description(std::nullopt, false, true, false),
         "",
         {.mode = ColourMode::Monochrome, .answered = false}},
        {"keys typed among the replies",
         description(256, false, false, false),
         "q\x1b[7;9R\x1b[Ax\x1b[7;9R\x1b[?62;c\r",
         {.mode = ColourMode::Colours256, .cursor = std::pair{7, 9}, .typed = "q\x1b[Ax\r"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.terminal);
        const TerminalCaps caps = decideCaps(k.description, parseReplies(k.replies, true), {});
        const Expected& e = k.expected;
        EXPECT_EQ(colourModeName(caps.renderer.colours), colourModeName(e.mode));
        EXPECT_EQ(caps.cursor, e.cursor);
        EXPECT_EQ(caps.renderer.synchronizedOutput, e.synchronized);
        EXPECT_EQ(caps.kittyKeyboard, e.kitty);
        EXPECT_EQ(caps.renderer.repeat, e.repeat);
        EXPECT_EQ(caps.renderer.repeatBeyondAscii, e.repeatBeyondAscii);
        EXPECT_EQ(caps.renderer.trustGlyphWidths, e.trustGlyphWidths);
        EXPECT_EQ(caps.answered, e.answered);
        EXPECT_EQ(caps.typedBytes, e.typed);
    }
}

// Every way that terminals end a string reply: the reply is read and the round's last
// reply, right behind it, is seen.
TEST(TerminalCaps, EveryFormOfStringReplyEndIsRead) {
    struct Case {
        const char* name;
        std::string end;
    };
    const Case cases[] = {
        {"BEL (st)", "\a"},
        {"ST (xterm, VTE)", "\x1b\\"},
        {"a lone ESC before the next reply (rxvt-unicode)", "\x1b"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string round = "\x1b[1;1R\x1b]4;0;rgb:0000/0000/0000" + k.end +
                                  "\x1b]4;1;rgb:cdcd/0000/0000" + k.end + "\x1b[?2026;0$y" +
                                  deviceAttributes;
        std::size_t unfinished = 99;
        const QueryReplies r = parseReplies(round, false, &unfinished);
        EXPECT_TRUE(r.deviceAttributes);
        EXPECT_EQ(r.palette[0], "rgb:0000/0000/0000");
        EXPECT_EQ(r.palette[1], "rgb:cdcd/0000/0000");
        EXPECT_EQ(r.synchronizedOutput, false);
        EXPECT_EQ(r.otherBytes, "");
        EXPECT_EQ(unfinished, 0u);
    }
    // A lone ESC as the last byte so far may be the start of ST: wait for more, unless
    // nothing more comes.
    std::size_t unfinished = 0;
    const std::string cut = "\x1b]4;0;rgb:0000/0000/0000\x1b";
    EXPECT_FALSE(parseReplies(cut, false, &unfinished).palette[0]);
    EXPECT_EQ(unfinished, cut.size());
    EXPECT_EQ(parseReplies(cut, true).palette[0], "rgb:0000/0000/0000");
}

// The colours are sent back at the end: only in one form, built here, never a byte of
// the reply itself (which could be anything, a second sequence included).
TEST(TerminalCaps, ReportedColoursAreKeptOnlyInTheirCanonicalForm) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"rgb:aaaa/5555/0000", "rgb:aaaa/5555/0000"},
        {"rgb:FFFF/00Aa/0000", "rgb:ffff/00aa/0000"},
        {"rgb:ff/80/00", "rgb:ffff/8080/0000"},
        {"rgb:1/2/3", "rgb:1111/2222/3333"},
        // 800h of FFFh is 32775.5 of FFFFh
        {"rgb:fff/800/000", "rgb:ffff/8008/0000"},
        {"rgb:zzzz/0000/0000", std::nullopt},
        {"#ff0000", std::nullopt},
        {"rgb:00/00/00;5;?", std::nullopt},
        {"rgb:00\x18/00/00", std::nullopt},
        {"rgb:0/0/0 ", std::nullopt},
        {"rgb:00000/0/0", std::nullopt},
        {"?", std::nullopt},
        {std::string(5000, 'f'), std::nullopt},
    };
    for (const auto& [reported, kept] : cases) {
        SCOPED_TRACE(reported.substr(0, 40));
        EXPECT_EQ(canonicalColour(reported), kept);
        const QueryReplies r = parseReplies("\x1b]4;4;" + reported + "\x1b\\", true);
        EXPECT_EQ(r.palette[4], kept);
    }
    // What the end sends for such an entry: the kept form, or the entry's reset.
    TerminalCaps caps;
    caps.renderer.colours = ColourMode::Palette;
    caps.savedPalette[4] = parseReplies("\x1b]4;4;rgb:ff/80/00\x1b\\", true).palette[4];
    caps.savedPalette[5] = parseReplies("\x1b]4;5;rgb:00/00/00;5;?\x1b\\", true).palette[5];
    const std::string end = TerminalSession(caps).end(nullptr);
    EXPECT_NE(end.find("\x1b]4;4;rgb:ffff/8080/0000\x1b\\"), std::string::npos) << end;
    EXPECT_NE(end.find("\x1b]104;5\x1b\\"), std::string::npos) << end;
    EXPECT_EQ(end.find(";?"), std::string::npos) << end;
}

// Numbers in replies are read within what a terminal can have (65535 rows and
// columns); a reply with a larger one is no reply.
TEST(TerminalCaps, NumbersInRepliesAreBounded) {
    const QueryReplies r = parseReplies(
        "\x1b[2147483648;1R\x1b[1;2147483647R\x1b[1;99999999999999999999R\x1b[65536;1R"
        "\x1b[65535;65535R\x1b]4;4294967297;rgb:0/0/0\a\x1b]4;17;rgb:0/0/0\a"
        "\x1b[?2026;4294967297$y" +
            deviceAttributes,
        true);
    EXPECT_EQ(r.cursorReports, (std::vector<std::pair<int, int>>{{65535, 65535}}));
    for (const auto& colour : r.palette)
        EXPECT_FALSE(colour);
    EXPECT_EQ(r.synchronizedOutput, false);
    TerminalDescription d;
    d.utf8 = d.repeat = true;
    const QueryReplies glyphs = parseReplies(
        "\x1b[1;1R\x1b[1;2R\x1b[1;2147483647R\x1b[1;2147483647R" + deviceAttributes, true);
    EXPECT_FALSE(repeatSeen(d, glyphs));
    EXPECT_FALSE(glyphWidthsSeenNarrow(d, glyphs));
}

TEST(TerminalCaps, RgbColoursInEveryPrecision) {
    const std::pair<const char*, std::optional<Rgb>> cases[] = {
        {"rgb:cdcd/0101/0000", Rgb{205, 1, 0}},
        {"rgb:cd/01/00", Rgb{205, 1, 0}},
        {"rgb:f/0/8", Rgb{255, 0, 136}},
        {"rgb:fff/000/800", Rgb{255, 0, 128}},
        {"rgb:cdcd/0101", std::nullopt},
        {"rgb:cdcdc/0/0", std::nullopt},
        {"rgb:xx/00/00", std::nullopt},
        {"#cd0100", std::nullopt},
        {"rgb://", std::nullopt},
    };
    for (const auto& [text, rgb] : cases)
        EXPECT_EQ(parseRgbColour(text), rgb) << text;
}

// A terminal's answers to the query round: cursor, colours 0-16 as found (`found`
// gives entry 1, the others are black), the measured glyphs' cursor reports, the
// probed entry as read back (none: not answered), device attributes. Each string reply
// ends with `end`.
std::string answers(const std::string& end, std::optional<std::string> found,
                    std::optional<std::string> readBack) {
    std::string a = "\x1b[1;1R";
    if (found)
        for (int i = 0; i <= 16; ++i)
            a += "\x1b]4;" + std::to_string(i) + ";" + (i == 1 ? *found : "rgb:0000/0000/0000") +
                 end;
    a += "\x1b[1;2R\x1b[1;3R";
    if (readBack) a += "\x1b]4;1;" + *readBack + end;
    return a + deviceAttributes;
}

// Palette mode only where a palette change was seen to take effect; the probed entry
// goes back as it was found, or is reset where it was not reported.
TEST(TerminalCaps, PaletteModeOnlyWhereAPaletteChangeIsSeen) {
    const std::string set = "rgb:cdcd/0101/0000";
    const std::string red = "rgb:cdcd/0000/0000";
    struct Case {
        const char* terminal;
        std::string replies;
        ColourMode mode;
        std::string giveBack;
    };
    const Case cases[] = {
        {"xterm", answers("\x1b\\", red, set), ColourMode::Palette,
         "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"},
        {"rxvt-unicode", answers("\x1b", red, set), ColourMode::Palette,
         "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"},
        {"st", answers("\a", red, set), ColourMode::Palette, "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"},
        // Reports only what was set in the pane, and without the index.
        {"tmux", "\x1b[1;1R\x1b[1;2R\x1b[1;3R\x1b]4;rgb:cdcd/0101/0000\x1b\\\x1b[?1;2c",
         ColourMode::Palette, "\x1b]104;1\x1b\\"},
        // Answers with its own scheme, whatever was set.
        {"Konsole", answers("\x1b\\", "rgb:b2b2/1818/1818", "rgb:b2b2/1818/1818"),
         ColourMode::Direct, "\x1b]4;1;rgb:b2b2/1818/1818\x1b\\"},
        {"no palette replies", answers("\x1b\\", std::nullopt, std::nullopt), ColourMode::Direct,
         "\x1b]104;1\x1b\\"},
        {"colours as found but no read-back", answers("\x1b\\", red, std::nullopt),
         ColourMode::Direct, "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"},
        {"read back another colour", answers("\x1b\\", red, red), ColourMode::Direct,
         "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"},
        // Answers with the colours as they are once it gets to the replies: the probed
        // entry as found is the probe's colour, and is no colour to put back.
        {"alacritty", answers("\x1b\\", set, set), ColourMode::Palette, "\x1b]104;1\x1b\\"},
    };
    TerminalDescription d;
    d.colours = 256;
    d.directColour = true;
    d.utf8 = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.terminal);
        const QueryReplies r = parseReplies(k.replies, true);
        EXPECT_TRUE(r.deviceAttributes);
        const TerminalCaps caps = decideCaps(d, r, std::nullopt);
        EXPECT_EQ(colourModeName(caps.renderer.colours), colourModeName(k.mode));
        EXPECT_EQ(TerminalSession::probeGiveBack(d, r), k.giveBack);
        EXPECT_EQ(caps.cursor, (std::pair{1, 1}));
        if (k.mode == ColourMode::Palette) {
            const std::string end = TerminalSession(caps).end(nullptr);
            const bool found = r.palette[1].has_value();
            EXPECT_EQ(end.find("\x1b]4;1;rgb:cdcd/0000/0000\x1b\\") != end.npos, found);
            EXPECT_EQ(end.find("\x1b]104;1\x1b\\") != end.npos, !found)
                << "an entry never reported is reset, not set to a guess";
        }
    }
}

TEST(TerminalCaps, WithoutTheChangeSeenTheDescriptionChoosesTheMode) {
    const QueryReplies konsole =
        parseReplies(answers("\x1b\\", "rgb:b2b2/1818/1818", "rgb:b2b2/1818/1818"), true);
    struct Case {
        std::optional<int> colours;
        bool direct;
        ColourMode mode;
    };
    const Case cases[] = {{256, true, ColourMode::Direct},
                          {256, false, ColourMode::Colours256},
                          {8, false, ColourMode::Colours16},
                          {std::nullopt, false, ColourMode::Colours16},  // answered: 8 at least
                          {0, false, ColourMode::Monochrome}};
    for (const Case& k : cases) {
        TerminalDescription d;
        d.colours = k.colours;
        d.directColour = k.direct;
        EXPECT_EQ(colourModeName(decideCaps(d, konsole, std::nullopt).renderer.colours),
                  colourModeName(k.mode));
    }
}

// The glyphs written in the round are trusted to take one cell only where the cursor
// reports say so.
TEST(TerminalCaps, GlyphWidthsAreTrustedWhereTheyWereMeasuredNarrow) {
    struct Case {
        const char* name;
        std::string reports;
        bool utf8;
        bool trusted;
    };
    const Case cases[] = {
        {"both one cell", "\x1b[3;7R\x1b[1;2R\x1b[1;3R", true, true},
        {"the block two cells", "\x1b[3;7R\x1b[1;3R\x1b[1;4R", true, false},
        {"the smiley two cells", "\x1b[3;7R\x1b[1;2R\x1b[1;4R", true, false},
        {"no cursor reports", "", true, false},
        {"only the first", "\x1b[3;7R", true, false},
        {"ASCII only: nothing measured", "\x1b[3;7R\x1b[3;7R", false, false},
    };
    for (const Case& k : cases) {
        TerminalDescription d;
        d.utf8 = k.utf8;
        const QueryReplies r = parseReplies(k.reports + deviceAttributes, true);
        EXPECT_EQ(decideCaps(d, r, std::nullopt).renderer.trustGlyphWidths, k.trusted) << k.name;
    }
}

// The repeat that terminfo names is used only once the round saw it draw: a glyph
// repeated twice moves the cursor three columns.
TEST(TerminalCaps, TheRepeatIsUsedWhereItWasSeenToWork) {
    struct Case {
        const char* name;
        bool named;
        bool utf8;
        std::string reports;
        bool used;
        bool beyondAscii;  // a box glyph repeated too
    };
    const Case cases[] = {
        {"after the glyphs", true, true, "\x1b[3;7R\x1b[1;2R\x1b[1;3R\x1b[1;6R\x1b[1;9R", true,
         true},
        {"only ASCII repeated (tmux)", true, true, "\x1b[3;7R\x1b[1;2R\x1b[1;3R\x1b[1;6R\x1b[1;7R",
         true, false},
        {"after glyphs drawn wide", true, true, "\x1b[3;7R\x1b[1;3R\x1b[1;5R\x1b[1;8R\x1b[1;11R",
         true, true},
        {"not repeated", true, true, "\x1b[3;7R\x1b[1;2R\x1b[1;3R\x1b[1;4R\x1b[1;5R", false, false},
        {"the box glyph's try not reported", true, true, "\x1b[3;7R\x1b[1;2R\x1b[1;3R\x1b[1;6R",
         true, false},
        {"ASCII only", true, false, "\x1b[3;7R\x1b[1;4R", true, false},
        {"ASCII only, not repeated", true, false, "\x1b[3;7R\x1b[1;2R", false, false},
        {"no report", true, true, "\x1b[3;7R\x1b[1;2R\x1b[1;3R", false, false},
        {"terminfo names none", false, false, "\x1b[3;7R\x1b[1;4R", false, false},
    };
    for (const Case& k : cases) {
        TerminalDescription d;
        d.repeat = k.named;
        d.utf8 = k.utf8;
        const std::string q = capabilityQuery(d);
        EXPECT_EQ(q.find("-\x1b[2b\x1b[6n") != std::string::npos, k.named) << k.name;
        EXPECT_EQ(q.find("\u2550\x1b[2b\x1b[6n") != std::string::npos, k.named && k.utf8) << k.name;
        const QueryReplies r = parseReplies(k.reports + deviceAttributes, true);
        const RendererOptions o = decideCaps(d, r, std::nullopt).renderer;
        EXPECT_EQ(o.repeat, k.used) << k.name;
        EXPECT_EQ(o.repeatBeyondAscii, k.beyondAscii) << k.name;
    }
}

TEST(TerminalCaps, TheQueryMeasuresGlyphsAndProbesThePaletteAfterTheColoursAsFound) {
    TerminalDescription d;
    d.utf8 = true;
    const std::string q = capabilityQuery(d);
    const auto lastFound = q.find("\x1b]4;16;?\x1b\\");
    const auto glyphs = q.find("\x1b[H\u2591\x1b[6n\u263a\x1b[6n");
    const auto set = q.find("\x1b]4;1;rgb:cd/01/00\x1b\\\x1b]4;1;?\x1b\\");
    ASSERT_NE(lastFound, q.npos);
    ASSERT_NE(glyphs, q.npos);
    ASSERT_NE(set, q.npos);
    EXPECT_LT(lastFound, glyphs);
    EXPECT_LT(glyphs, set);
    EXPECT_TRUE(q.starts_with("\x1b[6n"));
    EXPECT_TRUE(q.ends_with("\x1b[c"));
    d.utf8 = false;
    const std::string ascii = capabilityQuery(d);
    for (const char b : ascii)
        EXPECT_LT(std::uint8_t(b), 0x80) << "no glyph beyond ASCII for a terminal without UTF-8";
    EXPECT_NE(ascii.find("\x1b\\\x1b[H\x1b[6n\x1b]4;1;rgb"), ascii.npos)
        << "a cursor report still parts the colours as found from the read-back";
}

// The Linux console: its palette cannot be queried, and it knows neither synchronized
// output nor the kitty protocol (unknown sequences print there), so the round asks for
// the cursor, the glyphs' widths and the device attributes only. It is set with
// "ESC ] P" and put back with "ESC ] R".
TEST(TerminalCaps, TheLinuxConsoleIsAskedNothingItCannotAnswer) {
    TerminalDescription d;
    d.linuxConsole = true;
    const std::string q = capabilityQuery(d);
    for (const char* absent : {"\x1b]", "2026", "\x1b[?u"})
        EXPECT_EQ(q.find(absent), q.npos) << absent;
    EXPECT_TRUE(q.starts_with("\x1b[6n"));
    EXPECT_TRUE(q.ends_with("\x1b[c"));

    const QueryReplies r = parseReplies("\x1b[4;1R\x1b[1;2R\x1b[1;3R\x1b[?6c", true);
    EXPECT_EQ(TerminalSession::probeGiveBack(d, r), "");
    const TerminalCaps caps = decideCaps(d, r, std::nullopt);
    EXPECT_EQ(caps.renderer.colours, ColourMode::Palette);
    EXPECT_EQ(caps.renderer.paletteSequence, PaletteSequence::LinuxConsole);
    EXPECT_FALSE(caps.renderer.borderSlot);
    for (const std::string& end :
         {TerminalSession(caps).end(nullptr), TerminalSession(caps).interruptedEnd()}) {
        EXPECT_NE(end.find("\x1b]R"), end.npos) << "the console's palette back";
        EXPECT_EQ(end.find("\x1b]4"), end.npos);
        EXPECT_EQ(end.find("\x1b]104"), end.npos);
    }
    // Forced out of palette mode, no palette is put back.
    const std::string direct = TerminalSession(decideCaps(d, r, ColourMode::Direct)).end(nullptr);
    EXPECT_EQ(direct.find("\x1b]"), direct.npos);
}

// The glyph and repeat tries are drawn on the alternate screen, left right after, so
// that the screen the user had keeps no trace of them; the cursor's place is asked
// before. A question cut short inside it is followed by the way out.
TEST(TerminalCaps, TheTriesAreDrawnOnTheAlternateScreen) {
    TerminalDescription d;
    d.utf8 = d.repeat = true;
    const std::string q = capabilityQuery(d);
    const auto on = q.find("\x1b[?1049h"), off = q.find("\x1b[?1049l");
    ASSERT_NE(on, q.npos);
    ASSERT_NE(off, q.npos);
    EXPECT_GT(on, q.find("\x1b]4;16;?\x1b\\")) << "after the colours as found";
    for (const char* drawn : {"\u2591", "\u263a", "-\x1b[2b", "\u2550\x1b[2b", "\x1b[H"}) {
        const auto at = q.find(drawn);
        EXPECT_TRUE(at > on && at < off) << drawn;
    }
    EXPECT_EQ(q.find("\x1b[?1049", off + 1), q.npos);
    EXPECT_FALSE(leftOnAlternateScreen(q, 0));
    EXPECT_FALSE(leftOnAlternateScreen(q, on + 3));
    EXPECT_TRUE(leftOnAlternateScreen(q, on + 8));
    EXPECT_TRUE(leftOnAlternateScreen(q, off + 7));
    EXPECT_FALSE(leftOnAlternateScreen(q, off + 8));
    EXPECT_FALSE(leftOnAlternateScreen(q, q.size()));
    const QueryReplies none = parseReplies("", true);
    EXPECT_EQ(TerminalSession::probeGiveBack(d, none, true), "\x1b[?1049l\x1b]104;1\x1b\\");
    // Nothing is drawn where nothing is tried.
    d.utf8 = d.repeat = false;
    EXPECT_EQ(capabilityQuery(d).find("\x1b[?1049"), std::string::npos);
}

// A window smaller than the screen is asked to grow to it, keeping a larger side, the
// Linux console's (whose display mode sets its size) excepted; the end is to give it its
// size back.
TEST(TerminalCaps, AWindowSmallerThanTheScreenIsAskedToGrow) {
    struct Case {
        const char* name;
        TerminalSize window;
        bool linuxConsole;
        std::optional<TerminalSize> asked;
    };
    const Case cases[] = {
        {"80 x 24", {80, 24}, false, TerminalSize{80, 25}},
        {"120 x 24", {120, 24}, false, TerminalSize{120, 25}},
        {"70 x 30", {70, 30}, false, TerminalSize{80, 30}},
        {"80 x 25", {80, 25}, false, std::nullopt},
        {"200 x 60", {200, 60}, false, std::nullopt},
        {"of no known size", {0, 0}, false, std::nullopt},
        {"the Linux console at 80 x 24", {80, 24}, true, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TerminalDescription d;
        d.window = k.window;
        d.screen = {80, 25};
        d.linuxConsole = k.linuxConsole;
        const std::string q = capabilityQuery(d);
        const auto resize =
            decideCaps(d, parseReplies(deviceAttributes, true), std::nullopt).windowResize;
        if (k.asked) {
            const std::string request = "\x1b[8;" + std::to_string(k.asked->rows) + ";" +
                                        std::to_string(k.asked->columns) + "t";
            EXPECT_TRUE(q.ends_with(request + "\x1b[c")) << q.substr(q.size() - 30);
            EXPECT_EQ(resize, (WindowResize{k.window, *k.asked}));
        } else {
            EXPECT_EQ(q.find("t"), q.npos);
            EXPECT_FALSE(resize);
        }
    }
}

// The round's last reply is watched for a byte at a time, wherever the reads split it,
// and only the device attributes' reply ends it.
TEST(TerminalCaps, TheLastReplyIsSeenWhereverTheReadsSplitIt) {
    const std::pair<std::string, bool> cases[] = {
        {"\x1b[1;1R\x1b]4;1;rgb:0/0/0\x1b" + deviceAttributes, true},
        {"\x1b[1;1R\x1b[?2026;2$y", false},
        {"\x1b[62c", false},
        {"\x1b[?62;1;2;6;9;15;16;17;18;21;22;28c", true},
        {"\x1b[?6\x1b[5n", false},
        {"\x1b\x1b[?1c", true},
        {"x\x1b[?6\x03c", false},
    };
    for (const auto& [bytes, last] : cases) {
        EXPECT_EQ(parseReplies(bytes, true).deviceAttributes, last) << bytes.substr(1);
        for (std::size_t split = 0; split <= bytes.size(); ++split) {
            LastReplyWatch watch;
            for (const char b : bytes.substr(0, split))
                watch.feed(b);
            for (const char b : bytes.substr(split))
                watch.feed(b);
            EXPECT_EQ(watch.seen(), last) << bytes.substr(1) << " split at " << split;
        }
    }
}

// The normal end follows an update that closed its own synchronized update; only the
// signal handlers' bytes, which may follow a write cut short, close one.
TEST(TerminalCaps, OnlyTheInterruptedEndClosesASynchronizedUpdate) {
    TerminalCaps caps;
    caps.renderer.synchronizedOutput = true;
    EXPECT_EQ(TerminalSession(caps).end(nullptr).find("2026"), std::string::npos);
    EXPECT_TRUE(TerminalSession(caps).interruptedEnd().starts_with("\x1b[?2026l"));
    caps.renderer.synchronizedOutput = false;
    EXPECT_EQ(TerminalSession(caps).interruptedEnd(), TerminalSession(caps).end(nullptr));
}

}  // namespace
}  // namespace oxu::platform::terminal
