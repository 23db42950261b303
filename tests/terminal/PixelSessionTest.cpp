// The pixel session's bytes taken by a terminal that draws images (ImageTerminal), update
// after update of the whole intro as the recorder runs it: what the terminal shows is,
// pixel for pixel, the screen as the recorder's tests draw it on their own (their font,
// their cells and blink) at the fit's scale and place, in the border's colour around it.
// Beside that, the protocols' rules (no kitty command answered or too long, no sixel on
// the last row), what a palette change costs, a resize and the end.
#include "platform/terminal/PixelSession.h"
#include "platform/terminal/TerminalSession.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/pc/Cp437Glyphs.h"
#include "tools/RecordSupport.h"

#include "ImageTerminal.h"

namespace oxu::platform::terminal {
namespace {

using oxu::test::ImageTerminal;
using namespace oxu::tools::testing;

struct Geometry {
    const char* name;
    PixelProtocol protocol;
    int columns, rows;
    PixelSize cell;
    // Where the picture must show, worked out by hand: its scale and top left.
    int scale, left, top;
};

int distance(Rgb a, Rgb b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// How the terminal's pixels differ from the state at hundredth `h` drawn at the
// geometry's scale and place; "" where they do not. Sixel colours are percentages, so
// within 2 of a channel.
std::string compare(const ImageTerminal& t, const Geometry& g, std::int64_t h,
                    const std::vector<RecordedState>& states, Rgb border) {
    const RecordedState& state = stateAt(states, h);
    const tools::RgbImage picture =
        pictureOf(state, blinkShownAt(h), state.cursorVisible && cursorShownAt(h));
    const std::vector<Rgb> shown = t.screen();
    const int slack = g.protocol == PixelProtocol::Sixel ? 2 : 0;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const int dx = (x - g.left), dy = (y - g.top);
            const bool inPicture = dx >= 0 && dy >= 0 && dx < picture.width() * g.scale &&
                                   dy < picture.height() * g.scale;
            const Rgb want = inPicture ? picture.at(dx / g.scale, dy / g.scale) : border;
            const Rgb got = shown[std::size_t(y * t.width() + x)];
            if (distance(want, got) <= slack) continue;
            if (wrong++ == 0)
                first = std::string("(").append(std::to_string(x)) + ", " + std::to_string(y) +
                        ") shows " + std::to_string(got.red) + "," + std::to_string(got.green) +
                        "," + std::to_string(got.blue) + " not " + std::to_string(want.red) + "," +
                        std::to_string(want.green) + "," + std::to_string(want.blue);
        }
    if (wrong == 0) return "";
    return std::to_string(wrong) + " pixels wrong at " + std::to_string(h) + ", first " + first;
}

class PixelSessionRun : public ::testing::TestWithParam<Geometry> {};

TEST_P(PixelSessionRun, TheTerminalShowsTheScreenPixelForPixelThroughTheWholeRun) {
    const Geometry& g = GetParam();
    const tools::RecordedRun& run = shippedRun();
    const std::vector<RecordedState> states = replayRecord(run.record);
    PixelSession session({g.protocol, g.cell}, g.columns, g.rows, cp437Glyphs);
    ImageTerminal terminal(g.columns, g.rows, g.cell.width, g.cell.height);
    std::int64_t nextCheck = 0;
    std::size_t checks = 0;
    for (const tools::RecordedScreen& recorded : run.screens) {
        const std::int64_t h = recorded.time.count;
        ScreenSnapshot screen = recorded;
        screen.blink = blinkPhaseAt(double(h) / 100.0);
        const std::string bytes = session.update(screen);
        ASSERT_EQ(terminal.feed(bytes), "") << "at " << h;
        // Every second, and every screen of the marquee's first seconds (where the row
        // moves and the pulse turns), and the last.
        const bool marquee = h >= 1400 && h < 1500;
        if (h >= nextCheck || marquee || &recorded == &run.screens.back()) {
            ++checks;
            const std::string unlike = compare(terminal, g, h, states, egaToRgb(screen.border));
            ASSERT_EQ(unlike, "");
            nextCheck = h + 100;
        }
    }
    EXPECT_GT(checks, 70u);
    EXPECT_EQ(session.fit().scale, g.scale);

    // Every end: no image left, the text area in the terminal's own background.
    ASSERT_EQ(terminal.feed(session.end()), "");
    EXPECT_EQ(terminal.kittyImages(), 0u);
    EXPECT_EQ(terminal.sixelPixels(), 0u);
    for (const Rgb& p : terminal.screen())
        ASSERT_EQ(p, Rgb{});
}

const Geometry geometries[] = {
    {"kitty_80x25_of_9x16", PixelProtocol::Kitty, 80, 25, {9, 16}, 1, 0, 0},
    {"kitty_80x24_of_10x20_centred", PixelProtocol::Kitty, 80, 24, {10, 20}, 1, 40, 40},
    {"kitty_twice", PixelProtocol::Kitty, 170, 52, {9, 16}, 2, 45, 16},
    // The last row is the sixel's no more: 26 rows of 16 leave 410 pixels.
    {"sixel_80x27_of_9x16", PixelProtocol::Sixel, 80, 27, {9, 16}, 1, 0, 5},
    // 25 rows of 17: the picture keeps off the last row by 17 pixels.
    {"sixel_80x25_of_9x17", PixelProtocol::Sixel, 80, 25, {9, 17}, 1, 0, 1},
    {"sixel_twice_off_cells", PixelProtocol::Sixel, 150, 50, {10, 19}, 2, 30, 62},
};

INSTANTIATE_TEST_SUITE_P(Geometries, PixelSessionRun, ::testing::ValuesIn(geometries),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of palette register 1 alone, as the marquee's pulse makes while the row
// stands: with kitty, once the register is the layered one, the layer's pixel alone (a
// few dozen bytes); with sixel, the rectangles of the cells that show it.
TEST(PixelSession, APaletteChangeSendsItsLayerOrItsCells) {
    const tools::RecordedRun& run = shippedRun();
    std::vector<RecordedState> states = replayRecord(run.record);
    constexpr std::int64_t moment = 2000;
    const tools::RecordedScreen& marquee = screenAt(run, tools::Hundredths{moment});
    RecordedState& state = const_cast<RecordedState&>(stateAt(states, moment));
    const Geometry g{"", PixelProtocol::Kitty, 80, 27, {9, 16}, 1, 0, 0};
    for (const PixelProtocol protocol : {PixelProtocol::Kitty, PixelProtocol::Sixel}) {
        SCOPED_TRACE(pixelProtocolName(protocol));
        Geometry here = g;
        here.protocol = protocol;
        here.top = protocol == PixelProtocol::Kitty ? 16 : 5;
        PixelSession session({protocol, {9, 16}}, 80, 27, cp437Glyphs);
        ImageTerminal terminal(80, 27, 9, 16);
        ScreenSnapshot screen = marquee;
        screen.blink = blinkPhaseAt(double(moment) / 100.0);
        const std::string whole = session.update(screen);
        ASSERT_EQ(terminal.feed(whole), "");
        bool first = true;
        for (const std::uint8_t value : {9, 3, 11, 15, 1, 9}) {
            screen.palette[1] = state.palette[1] = value;
            const std::string bytes = session.update(screen);
            ASSERT_EQ(terminal.feed(bytes), "");
            EXPECT_EQ(compare(terminal, here, moment, states, Rgb{}), "") << int(value);
            if (protocol == PixelProtocol::Kitty && !first) {
                EXPECT_EQ(bytes.find("a=f"), std::string::npos);
                EXPECT_LE(bytes.size(), 100u);
            } else {
                EXPECT_LT(bytes.size(), whole.size());
            }
            first = false;
        }
    }
}

// A resize draws everything again at the new size's fit; a stop's invalidation too.
TEST(PixelSession, AResizeIsDrawnWholeAtTheNewFit) {
    for (const PixelProtocol protocol : {PixelProtocol::Kitty, PixelProtocol::Sixel}) {
        SCOPED_TRACE(pixelProtocolName(protocol));
        const tools::RecordedRun& run = shippedRun();
        const std::vector<RecordedState> states = replayRecord(run.record);
        PixelSession session({protocol, {9, 16}}, 80, 27, cp437Glyphs);
        ImageTerminal terminal(80, 27, 9, 16);
        const tools::RecordedScreen& early = run.screens[run.screens.size() / 3];
        const tools::RecordedScreen& later = run.screens[run.screens.size() / 3 + 40];
        ScreenSnapshot screen = early;
        screen.blink = blinkPhaseAt(double(early.time.count) / 100.0);
        ASSERT_EQ(terminal.feed(session.update(screen)), "");
        session.resize(170, 54);
        terminal.resize(170, 54);
        screen = later;
        screen.blink = blinkPhaseAt(double(later.time.count) / 100.0);
        const std::string bytes = session.update(screen);
        ASSERT_EQ(terminal.feed(bytes), "");
        const Geometry twice{"",      protocol, 170, 54,
                             {9, 16}, 2,        45,  protocol == PixelProtocol::Kitty ? 32 : 21};
        EXPECT_EQ(compare(terminal, twice, later.time.count, states, Rgb{}), "");
        // Nothing changed: nothing sent; after a stop, all of it again.
        EXPECT_EQ(session.update(screen), "");
        session.invalidate();
        EXPECT_EQ(session.update(screen), bytes);
    }
}

// The terminal session's ends, drawn as an image: whether the last screen is handed back
// as text, none is, or a signal's prepared bytes come after a write cut short, the
// images are gone and no sixel pixel is left; and the palette, which the run never set,
// is left alone, in a terminal whose palette the text mode would have used.
TEST(PixelSession, EveryEndOfTheTerminalSessionLeavesNoImage) {
    const tools::RecordedRun& run = shippedRun();
    ScreenSnapshot screen = screenAt(run, tools::Hundredths{2000});
    for (const PixelProtocol protocol : {PixelProtocol::Kitty, PixelProtocol::Sixel}) {
        for (const int end : {0, 1, 2}) {
            SCOPED_TRACE(std::string(pixelProtocolName(protocol)) + " end " + std::to_string(end));
            TerminalCaps caps;
            caps.columns = 80;
            caps.rows = 27;
            caps.pixels = {protocol, {9, 16}};
            caps.renderer.colours = ColourMode::Palette;
            TerminalSession session(caps);
            ASSERT_TRUE(session.drawsPixels());
            ImageTerminal terminal(80, 27, 9, 16);
            ASSERT_EQ(terminal.feed(session.update(screen)), "");
            ASSERT_GT(terminal.kittyImages() + terminal.sixelPixels(), 0u);
            const std::string bytes = end == 0   ? session.end(&screen)
                                      : end == 1 ? session.end(nullptr)
                                                 : session.interruptedEnd();
            ASSERT_EQ(terminal.feed(bytes), "");
            EXPECT_EQ(terminal.kittyImages(), 0u);
            EXPECT_EQ(terminal.sixelPixels(), 0u);
            for (const char* palette : {"\x1b]4;", "\x1b]104"})
                EXPECT_EQ(bytes.find(palette), std::string::npos) << "a palette entry set";
        }
    }
}

}  // namespace
}  // namespace oxu::platform::terminal
