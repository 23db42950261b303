#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ExactClock.h"
#include "TitleFrames.h"
#include "console/Console.h"
#include "frame/Program.h"
#include "intro/PictureAndTitle.h"
#include "simulation/SimulatedPc.h"

namespace oxu::intro {
namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::DisplayChangeKind;

constexpr char picturePath[] = "C:\\OXU\\ZOVIVAV.DAT";
constexpr std::uint32_t row21 = 0xB8000 + 20 * 160;

long hundredths(double seconds) {
    return hundredthsIn(seconds);
}

struct Write {
    std::string text;
    std::uint8_t attribute;
    std::optional<float> pause;
};

// The 36 frames in colour 15, then the fade in 7, 8 and 0.
std::vector<Write> expectedWrites() {
    std::vector<Write> writes;
    for (const TitleFrame& f : titleFrames)
        writes.push_back({f.text, 0x0F, f.pause});
    writes.push_back({"an oxu production", 0x07, 0.15f});
    writes.push_back({"an oxu production", 0x08, 0.15f});
    writes.push_back({"an oxu production", 0x00, 1.0f});
    return writes;
}

// A picture whose row 21 is shade cells in colours 1 and 9, unlike anything the title writes.
Bytes picture() {
    Bytes file = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
    file.resize(7 + 4000);
    for (std::size_t cell = 0; cell < 2000; ++cell) {
        const bool onRow21 = cell / 80 == 20;
        file[7 + 2 * cell] = onRow21 ? 0xB1 : std::uint8_t(0xB0 + cell % 3);
        file[7 + 2 * cell + 1] = onRow21 ? 0x19 : std::uint8_t(0x10 + cell % 7);
    }
    return file;
}

Bytes pictureRow21() {
    const Bytes file = picture();
    return Bytes(file.begin() + 7 + 20 * 160, file.begin() + 7 + 21 * 160);
}

simulation::SimulatedPcConfig startingAt(std::int64_t hundredths) {
    simulation::SimulatedPcConfig config;
    config.startHundredths = hundredths;
    return config;
}

struct StageRun {
    explicit StageRun(std::int64_t start = 0) : machine(startingAt(start)), console(machine.pc()) {
        console.screen().probeDisplay();
        console.clearScreen();
        machine.addFile(picturePath, picture());
    }

    simulation::SimulatedPc machine;  // exact clock: a reading every hundredth
    console::Console console;
};

// Every pause lasts exactly what its mark and the clock's rounding give, at every start
// time; frame 11 is followed by none.
TEST(PictureAndTitle, WritesTheFramesAndFadeInOrderWithTheirColoursAndPauses) {
    for (const std::int64_t start : pauseCheckStarts) {
        SCOPED_TRACE("start at hundredth " + std::to_string(start));
        StageRun run(start);
        PictureAndTitle(run.console);
        const double stageEnd = run.machine.now();
        const auto markAt = [&](double t) { return start + hundredths(t); };

        const auto history = run.machine.record().rowHistory(21);
        const Bytes pictureRow = pictureRow21();
        const auto shown = std::find_if(history.begin(), history.end(),
                                        [&](const auto& s) { return s.cells == pictureRow; });
        ASSERT_NE(shown, history.end()) << "the picture never showed on row 21";
        EXPECT_EQ(shown->start, 0.0);
        EXPECT_EQ(hundredths(shown->duration()), pauseHundredths(start, 0.1f))
            << "the bare picture";

        const std::vector<Write> writes = expectedWrites();
        ASSERT_EQ(std::size_t(history.end() - shown), writes.size() + 1);
        long total = hundredths(shown->duration());
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const simulation::RowState& state = *(shown + 1 + std::ptrdiff_t(i));
            const Write& w = writes[i];
            SCOPED_TRACE(i < 36 ? "frame " + std::to_string(i + 1)
                                : "fade " + std::to_string(i - 35));
            EXPECT_EQ(state.text(32, 48), w.text);
            for (int column = 1; column <= 80; ++column) {
                if (column >= 32 && column <= 48) {
                    EXPECT_EQ(state.attribute(column), w.attribute) << "column " << column;
                } else {
                    ASSERT_EQ(state.glyph(column), pictureRow[std::size_t(column - 1) * 2]);
                    ASSERT_EQ(state.attribute(column), pictureRow[std::size_t(column - 1) * 2 + 1]);
                }
            }
            const long shownFor = hundredths(std::min(state.end, stageEnd) - state.start);
            EXPECT_EQ(shownFor, w.pause ? pauseHundredths(markAt(state.start), *w.pause) : 0);
            total += shownFor;
        }
        EXPECT_EQ(hundredths(stageEnd), total);
        // 0.1 hold, 3.9 slide-in, 4.05 scroll, 1.3 fade; 39 pauses, none short, each at most
        // a hundredth late.
        EXPECT_GE(total, 935);
        EXPECT_LE(total, 935 + 39);
    }
}

TEST(PictureAndTitle, EveryWriteLeavesTheCursorAtRow22Column1) {
    StageRun run;
    PictureAndTitle(run.console);

    const auto& events = run.machine.record().events();
    int titleWrites = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        const bool titleWrite = e.kind == DisplayChangeKind::Memory && e.linear == row21 + 31 * 2 &&
                                e.bytes.size() == 34;
        if (!titleWrite) continue;
        ++titleWrites;
        const auto next =
            std::find_if(events.begin() + std::ptrdiff_t(i) + 1, events.end(), [](const auto& n) {
                return n.kind == DisplayChangeKind::CursorPosition ||
                       n.kind == DisplayChangeKind::Memory;
            });
        ASSERT_NE(next, events.end());
        ASSERT_EQ(next->kind, DisplayChangeKind::CursorPosition) << "write " << titleWrites;
        EXPECT_EQ(next->cursor, (platform::BiosPosition{21, 0})) << "write " << titleWrites;
    }
    EXPECT_EQ(titleWrites, 39);
    EXPECT_EQ(run.console.screen().cursorRow(), 22);
    EXPECT_EQ(run.console.screen().cursorColumn(), 1);
}

TEST(PictureAndTitle, LeavesTheTitleInBlackOverThePictureAndReadsNoKey) {
    StageRun run;
    const platform::PaletteTable paletteBefore = [&] {
        platform::PaletteTable t{};
        for (std::uint8_t r = 0; r < 16; ++r)
            t[r] = run.machine.pc().paletteRegister(r);
        return t;
    }();
    const std::size_t paletteChangesBefore =
        run.machine.record().eventsOf(DisplayChangeKind::Palette).size() +
        run.machine.record().eventsOf(DisplayChangeKind::WholePalette).size();
    run.machine.typeKey(1.0, {27, 0x01});
    run.machine.typeKey(5.0, {27, 0x01});

    PictureAndTitle(run.console);

    EXPECT_GE(hundredths(run.machine.now()), 935);
    EXPECT_EQ(run.machine.pc().keysWaiting(), 2u);
    const Bytes file = picture();
    const auto cells = run.machine.pc().shownCells();
    for (std::size_t cell = 0; cell < 2000; ++cell) {
        const int row = int(cell / 80) + 1, column = int(cell % 80) + 1;
        if (row == 21 && column >= 32 && column <= 48) {
            EXPECT_EQ(cells[2 * cell], std::uint8_t("an oxu production"[column - 32]));
            EXPECT_EQ(cells[2 * cell + 1], 0x00);
        } else {
            ASSERT_EQ(cells[2 * cell], file[7 + 2 * cell]) << "row " << row << " column " << column;
            ASSERT_EQ(cells[2 * cell + 1], file[8 + 2 * cell])
                << "row " << row << " column " << column;
        }
    }
    EXPECT_EQ(run.console.screen().foreground(), 0);
    EXPECT_EQ(run.console.screen().background(), 0);
    EXPECT_EQ(run.console.screen().cursorRow(), 22);
    EXPECT_EQ(run.console.screen().cursorColumn(), 1);
    for (std::uint8_t r = 0; r < 16; ++r)
        EXPECT_EQ(run.machine.pc().paletteRegister(r), paletteBefore[r]) << "register " << int(r);
    EXPECT_EQ(run.machine.record().eventsOf(DisplayChangeKind::Palette).size() +
                  run.machine.record().eventsOf(DisplayChangeKind::WholePalette).size(),
              paletteChangesBefore);
}

void clearThenPictureAndTitle(console::Console& console) {
    console.clearScreen();
    PictureAndTitle(console);
}

TEST(PictureAndTitle, WithoutThePictureFileTheRunEndsOnABlankScreenBeforeAnyFrame) {
    simulation::SimulatedPc machine;
    machine.addFile("C:\\ZOVIVAV.DAT", picture());  // elsewhere on the drive: not looked at
    machine.typeKey(1.0, {'x', 0x2D});

    EXPECT_EQ(frame::runProgram(machine.pc(), clearThenPictureAndTitle), exitcode::failure);

    auto rowText = [&](int row) {
        std::string s;
        for (int c = 0; c < 80; ++c)
            s += char(machine.pc().shownCells()[std::size_t((row - 1) * 160 + c * 2)]);
        return s;
    };
    EXPECT_EQ(rowText(2).rfind("File not found in module ", 0), 0u) << rowText(2);
    EXPECT_EQ(rowText(4).rfind("Hit any key to return to system", 0), 0u) << rowText(4);
    const std::string blank(80, ' ');
    for (int row = 1; row <= 25; ++row) {
        if (row == 2 || row == 4) continue;
        EXPECT_EQ(rowText(row), blank) << "row " << row;
    }
    EXPECT_EQ(machine.record().rowHistory(21).size(), 1u) << "row 21 was written";
    EXPECT_EQ(machine.openedPaths(), std::vector<std::string>{picturePath});
}

}  // namespace
}  // namespace oxu::intro
