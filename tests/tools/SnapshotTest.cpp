#include "tools/Snapshot.h"

#include <gtest/gtest.h>

#include "RecordSupport.h"

namespace oxu::tools {
namespace {

using namespace testing;
using platform::egaToRgb;

// The first moment (hundredths) at which `holds` is true of the recorded screen.
template <typename Holds>
std::int64_t firstMoment(const std::vector<RecordedState>& states, Holds holds) {
    for (const RecordedState& s : states)
        if (holds(s)) return s.start;
    ADD_FAILURE() << "no such moment";
    return 0;
}

void expectGlyphs(const RgbImage& image, const RecordedState& state, int row, int first, int last,
                  bool blinkShown, int scale = 1) {
    for (int column = first; column <= last; ++column) {
        const TextCell& cell = state.cells[cellIndex(row, column)];
        for (int y = 0; y < 16 * scale; ++y)
            for (int x = 0; x < 9 * scale; ++x) {
                const bool lit = cellPixelLit(cell.glyph, x / scale, y / scale);
                const int index = lit && (blinkShown || !(cell.attribute & 0x80))
                                      ? cell.attribute & 0x0F
                                      : (cell.attribute >> 4) & 7;
                ASSERT_EQ(image.at((column - 1) * 9 * scale + x, (row - 1) * 16 * scale + y),
                          egaToRgb(state.palette[std::size_t(index)]))
                    << row << "," << column << " pixel " << x << "," << y;
            }
    }
}

TEST(Snapshot, ShowsTheTitleInTheFontAndColoursOfItsMoment) {
    const RecordedRun& run = shippedRun();
    const std::vector<RecordedState> states = replayRecord(run.record);
    // Half a second into the title's first full showing in bright white.
    const std::int64_t title =
        firstMoment(states,
                    [](const RecordedState& s) {
                        return rowText(s, 21).substr(31, 17) == "ombrelux presents" &&
                               s.cells[cellIndex(21, 32)].attribute == 0x0F;
                    }) +
        50;
    const RecordedState& state = stateAt(states, title);
    ASSERT_EQ(rowText(state, 21).substr(31, 17), "ombrelux presents");

    const RgbImage image = snapshotAt(run, {title}, unifont());
    ASSERT_EQ(image.width(), 720);
    ASSERT_EQ(image.height(), 400);
    expectGlyphs(image, state, 21, 32, 48, true);
    // Lit pixels of the "o" are white, its others black, the ninth column too.
    const GlyphBitmap& o = unifont()['o'];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(image.at(31 * 9 + x, 20 * 16 + y), x < 8 && (o[std::size_t(y)] >> (7 - x)) & 1
                                                             ? (Rgb{255, 255, 255})
                                                             : (Rgb{0, 0, 0}));
}

TEST(Snapshot, ShowsTheMarqueeInThePulsedColourOfRegister1) {
    const RecordedRun& run = shippedRun();
    const std::vector<RecordedState> states = replayRecord(run.record);
    // A frame that set register 1 to 15, pale blue, with text in the window.
    const std::int64_t pale =
        firstMoment(states,
                    [](const RecordedState& s) {
                        return s.palette[1] == 15 &&
                               rowText(s, 21).substr(3, 73) != std::string(73, ' ');
                    }) +
        5;
    const RecordedState& state = stateAt(states, pale);
    ASSERT_EQ(state.palette[1], 15);

    const RgbImage image = snapshotAt(run, {pale}, unifont(), 2);
    ASSERT_EQ(image.width(), 1440);
    ASSERT_EQ(image.height(), 800);
    expectGlyphs(image, state, 21, 1, 80, true, 2);
    // The picture's cells in index 1 pulse with the text: the border's left line.
    expectGlyphs(image, state, 3, 1, 1, true, 2);
    ASSERT_EQ(state.cells[cellIndex(3, 1)].attribute & 0x0F, 1);
    const GlyphBitmap& line = unifont()[state.cells[cellIndex(3, 1)].glyph];
    for (int x = 0; x < 8; ++x)
        if ((line[0] >> (7 - x)) & 1) {
            EXPECT_EQ(image.at(2 * x, 2 * 32), (Rgb{170, 170, 255}));
        }
}

TEST(Snapshot, ShowsBlinkingCellsInThePhaseOfTheirMoment) {
    const RecordedRun& run = blinkingRun();
    const std::vector<RecordedState> states = replayRecord(run.record);
    // 0.5 s: VGA frame 35, shown; 0.3 s: frame 21, hidden; frame 160, the tenth turn,
    // comes in the hundredth 2.29.
    for (const std::int64_t h : {50, 30, 228, 229}) {
        SCOPED_TRACE(h);
        const RecordedState& state = stateAt(states, h);
        ASSERT_EQ(state.cells[cellIndex(5, 10)], (TextCell{'A', 0x9E}));
        const RgbImage image = snapshotAt(run, {h}, unifont());
        expectGlyphs(image, state, 5, 9, 12, blinkShownAt(h));
        // The "A" shows its yellow only in the shown phase.
        bool aShowsYellow = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                aShowsYellow = aShowsYellow || image.at(9 * 9 + x, 4 * 16 + y) == Rgb{255, 255, 85};
        EXPECT_EQ(aShowsYellow, blinkShownAt(h));
    }
    EXPECT_TRUE(blinkShownAt(50));
    EXPECT_FALSE(blinkShownAt(30));
    EXPECT_FALSE(blinkShownAt(228));
    EXPECT_TRUE(blinkShownAt(229));
}

// Past the end the screen stays as the run left it, the cursor blinking below the
// credits as the VGA shows it.
TEST(Snapshot, ShowsTheCursorBlinkingAsTheVgaDoes) {
    const RecordedRun& run = shippedRun();
    const std::vector<RecordedState> states = replayRecord(run.record);
    const RecordedState& end = states.back();
    ASSERT_TRUE(end.cursorVisible);
    int shown = 0, hidden = 0;
    for (std::int64_t h = run.end.count + 1; h < run.end.count + 40; h += 3) {
        const RgbImage image = snapshotAt(run, {h}, unifont());
        ASSERT_TRUE(image.bytes() == pictureOf(end, true, cursorShownAt(h)).bytes()) << h;
        (cursorShownAt(h) ? shown : hidden) += 1;
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);
}

}  // namespace
}  // namespace oxu::tools
