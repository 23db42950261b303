#include <gtest/gtest.h>

#include "ExactClock.h"
#include "IntroRunSupport.h"
#include "intro/ClosingSweep.h"

namespace oxu::intro {
namespace {

using namespace testing;

// Row 21 as the marquee leaves it over the test picture: the bars at columns 3 and 77 in
// colour 8 and, after frames, the last frame in colour 1 with register 1 at that frame's
// value; without frames the spinners' blanks and the faded title. Foreground 1.
simulation::SimulatedPcConfig startingAt(std::int64_t hundredths) {
    simulation::SimulatedPcConfig config;
    config.startHundredths = hundredths;
    return config;
}

struct SweepStage : ConsoleOnPc {
    explicit SweepStage(bool marqueeDrewFrames, std::int64_t start = 0)
        : ConsoleOnPc(startingAt(start)) {
        drawRowAsSpinnersLeaveIt(*this);
        console.setForeground(1);
        if (marqueeDrewFrames) {
            console.moveCursor(animationRow, 4);
            console.setPaletteRegister(1, 15);
            console.writeText(marqueeFrame(200));
        }
        entryRow = rowCells(animationRow);
    }

    std::vector<std::uint8_t> entryRow;
};

// What each write of the sweep does to row 21, applied to a copy of the row.
struct RowModel {
    std::vector<std::uint8_t> cells;
    void put(int column, std::string_view text, std::uint8_t attribute) {
        for (const char c : text) {
            cells[std::size_t(column - 1) * 2] = std::uint8_t(c);
            cells[std::size_t(column - 1) * 2 + 1] = attribute;
            ++column;
        }
    }
};

struct Shown {
    std::vector<std::uint8_t> cells;
    float pause;
};

// The row states the sweep shows, in order, with the pause each is held for.
std::vector<Shown> expectedCourse(const std::vector<std::uint8_t>& entry) {
    std::vector<Shown> course;
    RowModel row{entry};
    for (const std::uint8_t colour : {0x07, 0x0F, 0x07, 0x08}) {
        row.put(3, "\xB3", colour);
        row.put(77, "\xB3", colour);
        course.push_back({row.cells, 0.1f});
    }
    row.put(3, "/", 0x08);
    row.put(77, "\\", 0x08);
    course.push_back({row.cells, 0.15f});
    row.put(3, "-", 0x08);
    row.put(77, "-", 0x08);
    course.push_back({row.cells, 0.1f});
    for (int k = 1; k <= 38; ++k) {
        row.put(2 + k, " -", 0x08);
        row.put(78 - k, "- ", 0x08);
        course.push_back({row.cells, 0.1f});
    }
    row.put(40, " ", 0x00);
    course.push_back({row.cells, 1.0f});
    return course;
}

TEST(ClosingSweep, FlashesUnwindsAndSweepsTheRowFromBothEnds) {
    for (const std::int64_t start : pauseCheckStarts) {
        SCOPED_TRACE("start at hundredth " + std::to_string(start));
        SweepStage stage(true, start);
        ClosingSweep(stage.console);

        std::vector<simulation::RowState> shown;
        for (const simulation::RowState& s : stage.machine.record().rowHistory(animationRow))
            if (s.duration() > 0) shown.push_back(s);
        const std::vector<Shown> course = expectedCourse(stage.entryRow);
        // The stage starts at virtual time 0, right after its entry state was set up, so
        // what shows is the course, then the cleared row.
        ASSERT_EQ(shown.size(), course.size() + 1);
        long total = 0;
        for (std::size_t i = 0; i < course.size(); ++i) {
            SCOPED_TRACE("state " + std::to_string(i + 1));
            const simulation::RowState& s = shown[i];
            EXPECT_EQ(s.cells, course[i].cells);
            const long held = hundredthsIn(s.duration());
            EXPECT_EQ(held, pauseHundredths(start + hundredthsIn(s.start), course[i].pause));
            total += held;
        }
        EXPECT_GE(total, 545);
        EXPECT_LE(total, 545 + 45);

        // Landmarks: the first step blanks column 78 outside the frame; at the last step the
        // right text wins, one hyphen at column 40 and none at 41.
        const auto& step1 = shown[6].cells;
        EXPECT_EQ(rowText(step1, 3, 4), " -");
        EXPECT_EQ(rowText(step1, 77, 78), "- ");
        const auto& step37 = shown[6 + 36].cells;
        EXPECT_EQ(rowText(step37, 39, 42), " -- ");
        const auto& step38 = shown[6 + 37].cells;
        EXPECT_EQ(rowText(step38, 39, 42), " -  ");
    }
}

TEST(ClosingSweep, EndsOnTheCreditsAloneWithRegisterOneLeftAsFound) {
    SweepStage stage(true);
    const std::size_t paletteChanges = stage.machine.record().paletteHistory(1).size();
    ClosingSweep(stage.console);

    const std::string credits[] = {"artwork by fen mirow [oxu]", "coded by ombrelux [oxu]"};
    for (int row = 1; row <= 25; ++row) {
        const std::string credit = row <= 2 ? credits[row - 1] : "";
        for (int column = 1; column <= 80; ++column) {
            const bool inCredit = column <= int(credit.size());
            ASSERT_EQ(stage.glyph(row, column), inCredit ? credit[std::size_t(column - 1)] : ' ')
                << row << "," << column;
            ASSERT_EQ(stage.attribute(row, column), inCredit ? 0x07 : 0x00) << row << "," << column;
        }
    }
    EXPECT_EQ(stage.console.screen().cursorRow(), 3);
    EXPECT_EQ(stage.console.screen().cursorColumn(), 1);
    EXPECT_EQ(stage.console.screen().foreground(), 7);
    EXPECT_EQ(stage.machine.record().paletteHistory(1).size(), paletteChanges);
    EXPECT_EQ(stage.machine.pc().paletteRegister(1), 15);
}

// Whatever the marquee left, nothing but spaces stands from column 3 to 78 before the
// clear: column 40 in colour 0, the rest in colour 8; columns 1-2 and 79-80 untouched.
TEST(ClosingSweep, LastBlankLeavesTheRowEmptyWithOrWithoutMarqueeFrames) {
    for (const bool frames : {true, false}) {
        SCOPED_TRACE(frames ? "after marquee frames" : "without a marquee frame");
        SweepStage stage(frames);
        ClosingSweep(stage.console);
        const auto history = stage.machine.record().rowHistory(animationRow);
        ASSERT_GE(history.size(), 2u);
        const simulation::RowState& beforeClear = history[history.size() - 2];
        EXPECT_GE(beforeClear.duration(), 1.0 - 1e-6);
        EXPECT_LE(beforeClear.duration(), 1.01 + 1e-6);
        for (int column = 3; column <= 78; ++column) {
            EXPECT_EQ(beforeClear.glyph(column), ' ') << column;
            EXPECT_EQ(beforeClear.attribute(column), column == 40 ? 0x00 : 0x08) << column;
        }
        for (const int column : {1, 2, 79, 80}) {
            EXPECT_EQ(beforeClear.glyph(column), stage.entryRow[std::size_t(column - 1) * 2]);
            EXPECT_EQ(beforeClear.attribute(column),
                      stage.entryRow[std::size_t(column - 1) * 2 + 1]);
        }
    }
}

}  // namespace
}  // namespace oxu::intro
