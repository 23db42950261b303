#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ExactClock.h"
#include "console/Console.h"
#include "intro/FramingSpinners.h"
#include "simulation/SimulatedPc.h"

namespace oxu {
namespace {

constexpr int row = 21;
constexpr std::uint32_t rowStart = 0xB8000 + (row - 1) * 160;
constexpr std::uint8_t bar = 0xB3;
constexpr std::uint8_t spinnerAttribute = 0x08;  // foreground 8 on background 0

// The stage runs on the row that the title stage leaves: a picture (here a distinct
// glyph and colour in every column) with the faded title over columns 32-48.
class FramingSpinnersRun : public ::testing::Test {
  protected:
    void SetUp() override {
        console.screen().probeDisplay();
        console.clearScreen();
        std::vector<std::uint8_t> picture;
        for (int column = 1; column <= 80; ++column) {
            picture.push_back(std::uint8_t('A' + column % 26));
            picture.push_back(std::uint8_t(0x10 + column % 7));
        }
        machine.pc().writeMemory({0xB800, (row - 1) * 160}, picture);
        console.setForeground(0);
        console.moveCursor(row, 32);
        console.writeLine("an oxu production");
        console.pause(1.0f);  // let the hand-over state show for a while

        entryTime = machine.now();
        entryRow = machine.record().rowHistory(row).back();
        firstStageEvent = machine.record().events().size();
        intro::FramingSpinners(console);
    }

    // The states of row 21 that the stage showed for some time, one after each step.
    std::vector<simulation::RowState> shownStates() const {
        std::vector<simulation::RowState> shown;
        for (const simulation::RowState& state : machine.record().rowHistory(row))
            if (state.start >= entryTime && state.duration() > 0) shown.push_back(state);
        return shown;
    }

    simulation::SimulatedPc machine;  // exact clock in hundredths
    console::Console console{machine.pc()};
    double entryTime = 0;
    simulation::RowState entryRow;
    std::size_t firstStageEvent = 0;
};

// Where the glyphs stand at step 1 of each turn; steps 2-4 move them one column outward each.
struct TurnStart {
    int leftGlyph;
    int rightGlyph;
};
constexpr std::array<TurnStart, 9> course = {
    {{30, 50}, {27, 53}, {24, 56}, {21, 59}, {18, 62}, {15, 65}, {12, 68}, {9, 71}, {6, 74}}};
constexpr std::array<std::uint8_t, 4> leftGlyphs = {'\\', '-', '/', bar};
constexpr std::array<std::uint8_t, 4> rightGlyphs = {'/', '-', '\\', bar};

TEST_F(FramingSpinnersRun, RowAfterEveryStepFollowsTheCourse) {
    const std::vector<simulation::RowState> shown = shownStates();
    ASSERT_EQ(shown.size(), 36u);
    for (std::size_t turn = 0; turn < course.size(); ++turn) {
        for (std::size_t step = 0; step < 4; ++step) {
            const simulation::RowState& state = shown[turn * 4 + step];
            const int left = course[turn].leftGlyph - int(step);
            const int right = course[turn].rightGlyph + int(step);
            for (int column = 1; column <= 80; ++column) {
                std::uint8_t glyph = entryRow.glyph(column);
                std::uint8_t attribute = entryRow.attribute(column);
                if (column == left) {
                    glyph = leftGlyphs[step];
                } else if (column == right) {
                    glyph = rightGlyphs[step];
                } else if ((column > left && column <= 31) || (column >= 49 && column < right)) {
                    glyph = ' ';  // the path behind a glyph
                }
                if ((column >= left && column <= 31) || (column >= 49 && column <= right))
                    attribute = spinnerAttribute;
                ASSERT_EQ(state.glyph(column), glyph)
                    << "turn " << turn + 1 << " step " << step + 1 << " column " << column;
                ASSERT_EQ(state.attribute(column), attribute)
                    << "turn " << turn + 1 << " step " << step + 1 << " column " << column;
            }
        }
    }
}

TEST_F(FramingSpinnersRun, LeavesTheFrameEndsAndTheHandOverState) {
    const simulation::RowState end = machine.record().rowHistory(row).back();
    for (int column = 1; column <= 80; ++column) {
        if (column == 3 || column == 77) {
            EXPECT_EQ(end.glyph(column), bar) << column;
            EXPECT_EQ(end.attribute(column), spinnerAttribute) << column;
        } else if ((column >= 4 && column <= 31) || (column >= 49 && column <= 76)) {
            EXPECT_EQ(end.glyph(column), ' ') << column;
            EXPECT_EQ(end.attribute(column), spinnerAttribute) << column;
        } else {  // 1-2, 32-48 (the faded title) and 78-80
            EXPECT_EQ(end.glyph(column), entryRow.glyph(column)) << column;
            EXPECT_EQ(end.attribute(column), entryRow.attribute(column)) << column;
        }
    }
    EXPECT_EQ(end.text(32, 48), "an oxu production");
    EXPECT_EQ(end.attribute(32), 0x00);
    EXPECT_EQ(console.screen().cursorRow(), 22);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
    EXPECT_EQ(console.screen().foreground(), 8);
}

// Every byte the stage stores lies in row 21, columns 3-31 or 49-77.
TEST_F(FramingSpinnersRun, WritesOnlyColumnsThreeToThirtyOneAndFortyNineToSeventySeven) {
    const auto& events = machine.record().events();
    ASSERT_GT(events.size(), firstStageEvent);
    const std::uint32_t leftFrom = rowStart + 2 * 2, leftTo = rowStart + 31 * 2;
    const std::uint32_t rightFrom = rowStart + 48 * 2, rightTo = rowStart + 77 * 2;
    for (std::size_t i = firstStageEvent; i < events.size(); ++i) {
        const simulation::ScreenEvent& e = events[i];
        if (e.kind != platform::DisplayChangeKind::Memory) continue;
        const std::uint32_t from = e.linear, to = e.linear + std::uint32_t(e.bytes.size());
        const bool inLeft = from >= leftFrom && to <= leftTo;
        const bool inRight = from >= rightFrom && to <= rightTo;
        EXPECT_TRUE(inLeft || inRight) << "bytes " << std::hex << from << "-" << to;
    }
}

// 36 pauses of 0.1 s, each exactly as long as its mark and the clock's rounding make it.
TEST_F(FramingSpinnersRun, PausesThirtySixTimesForATenthEach) {
    const std::vector<simulation::RowState> shown = shownStates();
    ASSERT_EQ(shown.size(), 36u);
    long total = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const double end = i + 1 < shown.size() ? shown[i].end : machine.now();
        const long held = intro::hundredthsIn(end - shown[i].start);
        EXPECT_EQ(held, intro::pauseHundredths(intro::hundredthsIn(shown[i].start), 0.1f))
            << "pause " << i + 1;
        total += held;
    }
    EXPECT_EQ(shown.front().start, entryTime) << "the first step is written at once";
    EXPECT_EQ(intro::hundredthsIn(machine.now() - entryTime), total);
    EXPECT_GE(total, 360);
    EXPECT_LE(total, 396);
}

}  // namespace
}  // namespace oxu
