// What every end of a run leaves on the terminal, read back through libvterm: the cursor
// on a fresh line below the picture whatever the terminal's height, the window's size
// given back, and what the run says on standard error.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/EndNotices.h"
#include "platform/terminal/TerminalSession.h"

#include "VtermTerminal.h"

namespace oxu::platform::terminal {
namespace {

// Rows of "row NN" in white on blue, the cursor where the intro may leave it mid-run.
ScreenSnapshot picture() {
    ScreenSnapshot s;
    s.cells.assign(80 * 25, TextCell{' ', 0x1F});
    for (int r = 0; r < 25; ++r) {
        const std::string text = "row " + std::to_string(100 + r + 1).substr(1);
        for (std::size_t c = 0; c < text.size(); ++c)
            s.cells[std::size_t(r * 80) + c].glyph = std::uint8_t(text[c]);
    }
    s.cursor = {20, 40};
    return s;
}

// The screen after the intro: two lines of grey on black, the rest blank on black, the
// cursor at the start of the row below them.
ScreenSnapshot credits() {
    ScreenSnapshot s;
    s.cells.assign(80 * 25, TextCell{' ', 0x00});
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 10; ++c)
            s.cells[std::size_t(r * 80 + c)] = {std::uint8_t('a' + c), 0x07};
    s.cursor = {2, 0};
    return s;
}

std::string rowText(const test::VtermTerminal& vt, int row) {
    std::string text;
    for (int c = 0; c < 6; ++c) {
        const char32_t g = vt.cell(row, c).glyph;
        text += g ? char(g) : ' ';
    }
    return text;
}

// The cursor goes below the last row that the picture shows, to the start of a line
// that is empty: below the screen on a taller terminal (however tall), on a terminal no
// taller than the screen below its bottom row, which moves the picture up a row. The
// same from the bytes the signal handlers have ready (which do not know what the screen
// shows). Where the cursor stands on such a line already, below the credits, it stays.
TEST(TerminalEnd, EveryEndLeavesTheCursorOnAFreshLineBelowThePicture) {
    struct Case {
        const char* name;
        ScreenSnapshot screen;
        int rows;                    // the terminal's
        std::pair<int, int> cursor;  // row, column from 0
        int pictureTop;              // the picture's row shown on the terminal's top row
    };
    const Case cases[] = {
        {"the picture, 80 x 25", picture(), 25, {24, 0}, 2},
        {"the picture, 80 x 24", picture(), 24, {23, 0}, 2},
        {"the picture, 80 x 40", picture(), 40, {25, 0}, 1},
        {"the picture, 80 x 1200", picture(), 1200, {25, 0}, 1},
        {"the credits, 80 x 25", credits(), 25, {2, 0}, 0},
    };
    for (const Case& k : cases) {
        for (const bool interrupted : {false, true}) {
            if (interrupted && k.pictureTop == 0) continue;
            SCOPED_TRACE(std::string(k.name) + (interrupted ? ", the handlers' end" : ""));
            TerminalCaps caps;
            caps.rows = k.rows;
            TerminalSession session(caps);
            test::VtermTerminal vt(80, k.rows);
            vt.feed(session.update(k.screen));
            vt.feed(interrupted ? session.interruptedEnd() : session.end(&k.screen));
            EXPECT_EQ(vt.cursor(), k.cursor);
            if (k.pictureTop > 0) {
                const int shown = std::min(k.rows, 25) - (k.pictureTop - 1);
                EXPECT_EQ(rowText(vt, 0), "row " + std::to_string(100 + k.pictureTop).substr(1));
                EXPECT_EQ(rowText(vt, shown - 1),
                          "row " + std::to_string(100 + std::min(k.rows, 25)).substr(1));
                EXPECT_EQ(rowText(vt, k.cursor.first), "      ") << "the cursor's line is empty";
            } else {
                EXPECT_EQ(rowText(vt, 0), "abcdef") << "nothing moved";
            }
        }
    }
    // After a resize the handlers' end goes by the new size.
    TerminalCaps caps;
    TerminalSession session(caps);
    session.resize(80, 60);
    test::VtermTerminal vt(80, 60);
    vt.feed(session.update(picture()));
    vt.feed(session.interruptedEnd());
    EXPECT_EQ(vt.cursor(), (std::pair{25, 0}));
}

// A window that the start's round asked to grow is asked back to its size by every end,
// last, once the cursor is on its fresh line: where it grew, and where it has not grown
// yet (the terminal may still grow it); not where it was given another size since. After
// a stop it is asked to grow again.
TEST(TerminalEnd, AWindowAskedToGrowIsGivenItsSizeBack) {
    struct Case {
        const char* name;
        std::optional<TerminalSize> resized;  // during the run
        bool givenBack;
    };
    const Case cases[] = {
        {"grown", TerminalSize{80, 25}, true},
        {"not grown yet", std::nullopt, true},
        {"made 100 x 40 since", TerminalSize{100, 40}, false},
    };
    const ScreenSnapshot screen = picture();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TerminalCaps caps;
        caps.rows = 24;
        caps.windowResize = WindowResize{{80, 24}, {80, 25}};
        TerminalSession session(caps);
        if (k.resized) session.resize(k.resized->columns, k.resized->rows);
        session.update(screen);
        for (const std::string& end : {session.end(&screen), session.interruptedEnd()}) {
            EXPECT_EQ(end.ends_with("\r\n\x1b[8;24;80t"), k.givenBack);
            EXPECT_EQ(end.find("\x1b[8;") != std::string::npos, k.givenBack);
        }
        EXPECT_NE(session.resume().find("\x1b[8;25;80t"), std::string::npos);
    }
    TerminalSession plain{TerminalCaps{}};
    for (const std::string& bytes : {plain.end(&screen), plain.interruptedEnd(), plain.resume()})
        EXPECT_EQ(bytes.find("\x1b[8;"), std::string::npos);
}

TEST(TerminalEnd, AWindowTooSmallForTheScreenIsSaidOnce) {
    struct Case {
        TerminalSize window;
        const char* said;  // nullptr: nothing
    };
    const Case cases[] = {
        {{80, 24},
         "oxu-intro: the terminal showed 24 of 25 rows; a window of 80 x 25 shows them all\n"},
        {{70, 30},
         "oxu-intro: the terminal showed 70 of 80 columns; a window of 80 x 25 shows them all\n"},
        {{70, 20},
         "oxu-intro: the terminal showed 70 of 80 columns and 20 of 25 rows; a window of 80 x 25 "
         "shows them all\n"},
        {{80, 25}, nullptr},
        {{200, 60}, nullptr},
    };
    for (const Case& k : cases) {
        const auto said = windowNotice(k.window, {80, 25});
        EXPECT_EQ(said.value_or(""), k.said ? k.said : "")
            << k.window.columns << " x " << k.window.rows;
    }
    EXPECT_EQ(colourSettingNotice(),
              "oxu-intro: OXU_TERMINAL_COLOURS takes palette, direct, 256, 16 or monochrome; its "
              "value was left out\n");
}

}  // namespace
}  // namespace oxu::platform::terminal
