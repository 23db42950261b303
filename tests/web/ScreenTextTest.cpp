// The screen's text for assistive technology: text that stands, a marquee read passage by
// passage, and nothing of the pictures that box and block glyphs draw.
#include "platform/web/ScreenText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oxu::platform::web {
namespace {

using News = std::vector<std::string>;

constexpr int columns = 24;
constexpr int rows = 3;

// A small screen the tests write on, as the display shows it.
struct Screen {
    ScreenSnapshot shown = [] {
        ScreenSnapshot v;
        v.columns = columns;
        v.rows = rows;
        return v;
    }();
    Screen() { clear(); }
    void clear() { shown.cells.assign(std::size_t(columns * rows), TextCell{}); }
    void write(int row, int column, std::string_view text, std::uint8_t attribute = 0x07) {
        for (const char c : text)
            shown.cells[std::size_t(row * columns + column++)] = {std::uint8_t(c), attribute};
    }
    const ScreenSnapshot& view() const { return shown; }
};

TEST(ScreenText, TextCountsOnceItHasStoodAndBoxGlyphsAreNoText) {
    Screen screen;
    ScreenText text;
    // Double lines and a bar around a caption, as an artwork frames its credits.
    screen.write(0, 0, "\xCD\xCD\xB5 artwork by fen \xC6\xCD\xCD");
    screen.write(2, 3, "\xDB\xDB\xB2\xB1\xB0");
    text.look(screen.view(), 0.0, false);
    text.look(screen.view(), 0.4, false);
    EXPECT_EQ(text.takeNews(), News{});
    EXPECT_EQ(text.text(), "");
    // The machine that waits is told when to look again for the text to count.
    EXPECT_EQ(text.nextStanding(), 0.5);
    text.look(screen.view(), 0.5, false);
    EXPECT_EQ(text.takeNews(), News{"artwork by fen"});
    EXPECT_EQ(text.text(), "artwork by fen");
    EXPECT_EQ(text.nextStanding(), std::nullopt) << "all of it counts";

    // A text that fades: in the end its foreground is its background, and it is gone.
    screen.write(1, 4, "ombrelux   presents", 0x0F);
    text.look(screen.view(), 1.0, false);
    text.look(screen.view(), 2.5, false);
    EXPECT_EQ(text.takeNews(), News{"ombrelux presents"});
    screen.shown.palette[15] = screen.shown.palette[0];
    text.look(screen.view(), 2.6, false);
    text.look(screen.view(), 3.5, false);
    EXPECT_EQ(text.text(), "artwork by fen");
    EXPECT_EQ(text.takeNews(), News{});

    // What shows when the program waits for a key counts at once, and a text comes as
    // news once only.
    screen.clear();
    screen.write(0, 0, "File not found.");
    screen.write(2, 0, "artwork by fen");
    text.look(screen.view(), 3.6, true);
    EXPECT_EQ(text.takeNews(), News{"File not found."});
    EXPECT_EQ(text.text(), "File not found.\nartwork by fen");
}

TEST(ScreenText, AMarqueeIsReadPassageByPassageNotFrameByFrame) {
    Screen screen;
    ScreenText text;
    // A window of 12 columns between two bars; the message enters from the right, one
    // column a frame, with the window's width of blanks before and after it.
    const std::string message = "alpha beta  -  gamma delta  ";
    const std::string pass = std::string(12, ' ') + message + std::string(12, ' ');
    screen.write(1, 2, "\xB3");
    screen.write(1, 15, "\xB3");
    double seconds = 0;
    News news;
    std::vector<std::string> texts;
    for (int passes = 0; passes < 2; ++passes) {
        for (std::size_t first = 0; first + 12 <= pass.size(); ++first) {
            screen.write(1, 3, std::string_view(pass).substr(first, 12), 0x01);
            text.look(screen.view(), seconds += 0.15, false);
            for (std::string& line : text.takeNews())
                news.push_back(std::move(line));
            if (texts.empty() || texts.back() != text.text()) texts.push_back(text.text());
        }
        if (passes == 0) {
            EXPECT_EQ(text.text(), "alpha beta\ngamma delta");
        }
    }
    // Each passage once and one a line, the lone dash none, whatever passes follow.
    EXPECT_EQ(news, (News{"alpha beta", "gamma delta"}));
    // The text changed only as passages ended, and the passes after the first add none.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "alpha beta", "alpha beta\ngamma delta"}));

    // The marquee stopped by a key in a later pass: its last frame stands, but has been
    // read.
    for (std::size_t first = 0; first < 20; ++first) {
        screen.write(1, 3, std::string_view(pass).substr(first, 12), 0x01);
        text.look(screen.view(), seconds += 0.15, false);
    }
    text.look(screen.view(), seconds += 2, true);
    EXPECT_EQ(text.takeNews(), News{});
    EXPECT_EQ(text.text(), "alpha beta\ngamma delta");
}

// A look reads again only the rows it is told changed, unless which colours can be seen
// changed, which may change every row's text; the text counts its changes.
TEST(ScreenText, ALookReadsTheChangedRowsAloneUnlessTheColoursSeenChanged) {
    Screen screen;
    ScreenText text;
    screen.write(0, 0, "first");
    screen.write(2, 0, "third", 0x01);
    text.look(screen.view(), 0.0, true);
    EXPECT_EQ(text.text(), "first\nthird");
    const std::uint64_t changes = text.textChanges();

    ScreenText::Rows rowTwo;
    rowTwo.set(2);
    screen.write(0, 0, "FIRST");
    screen.write(2, 0, "THIRD", 0x01);
    text.look(screen.view(), 1.0, true, rowTwo);
    EXPECT_EQ(text.text(), "first\nTHIRD") << "row 0 was not said to change";
    EXPECT_EQ(text.textChanges(), changes + 1);
    text.look(screen.view(), 2.0, true, ScreenText::Rows());
    EXPECT_EQ(text.textChanges(), changes + 1) << "nothing read, nothing changed";

    // Colour 1 becomes black: what was drawn in it is gone, on a row not said to change.
    screen.shown.palette[1] = screen.shown.palette[0];
    text.look(screen.view(), 3.0, true, ScreenText::Rows());
    EXPECT_EQ(text.text(), "FIRST");
}

}  // namespace
}  // namespace oxu::platform::web
