// What the marquee, sweep and whole-run tests share: the intro's texts typed out here on
// their own (never taken from the stages), a recognisable test picture, a console on a
// simulated PC started as the program starts it, and questions about the screen record.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/Console.h"
#include "frame/FrameState.h"
#include "frame/StartUp.h"
#include "simulation/SimulatedPc.h"

namespace oxu::intro::testing {

constexpr int animationRow = 21;
constexpr std::uint8_t barGlyph = 0xB3;

inline const std::string rosterText =
    "ochre xylem ushers  -  founder: fen mirow  -  senior staff: gulvane, tin heron, selwyna  -  "
    "aritsts: ombrelux, moss pilgrim, quartzpinto, selwyna, dr. quib, ploven, seven latitudes, "
    "pinecobble, quenbat  -  muscians: tin heron  -  lit: sir amber  -  ";
// Our own number, from the range kept for fiction.
inline const std::string telephoneNumber = "(555) 555-0147";
inline const std::string joiningText =
    "if you are interested in joining oxu call null gate at " + telephoneNumber + "  ";
inline const std::string rosterMessage =
    std::string(73, ' ') + rosterText + joiningText + std::string(73, ' ');
constexpr int framesPerPass = 393;

// What frame n (from 1) of a pass shows in columns 4 to 76.
inline std::string marqueeFrame(int n) {
    return rosterMessage.substr(std::size_t(n - 1), 73);
}

inline const std::vector<int> pulseCycle{9, 3, 11, 15, 11, 3, 9, 1};

inline const std::string pictureFile = "C:\\OXU\\ZOVIVAV.DAT";

// A 4007-byte picture in which no cell is a blank: glyphs cycle through the letters and
// attributes through 2Ah, 3Bh, 4Ch, 5Dh and 6Eh, none of them a colour the intro writes in.
inline std::vector<std::uint8_t> testPicture() {
    std::vector<std::uint8_t> bytes{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
    for (int cell = 0; cell < 2000; ++cell) {
        bytes.push_back(std::uint8_t('A' + cell % 26));
        bytes.push_back(std::uint8_t(0x2A + (cell % 5) * 0x11));
    }
    return bytes;
}
// The cell bytes of one row (from 1) of the test picture: glyph, attribute, ...
inline std::vector<std::uint8_t> pictureRow(int row) {
    const std::vector<std::uint8_t> bytes = testPicture();
    const auto first = bytes.begin() + 7 + (row - 1) * 160;
    return {first, first + 160};
}

// A console on a simulated PC after the program's start-up and the intro's first clear.
struct ConsoleOnPc {
    explicit ConsoleOnPc(const simulation::SimulatedPcConfig& config = {})
        : machine(config), console(machine.pc()) {
        frame::startUp(console, state);
        console.clearScreen();
    }

    std::uint8_t glyph(int row, int column) const {
        return machine.pc().shownCells()[std::size_t(((row - 1) * 80 + column - 1) * 2)];
    }
    std::uint8_t attribute(int row, int column) const {
        return machine.pc().shownCells()[std::size_t(((row - 1) * 80 + column - 1) * 2 + 1)];
    }
    std::vector<std::uint8_t> rowCells(int row) const {
        const auto cells = machine.pc().shownCells();
        const auto first = cells.begin() + (row - 1) * 160;
        return {first, first + 160};
    }

    simulation::SimulatedPc machine;
    console::Console console;
    frame::FrameState state;
};

// Loads the test picture and leaves row 21 as the spinners leave it: the bars at columns
// 3 and 77, blanks between them in colour 8, the faded title in colour 0 at 32-48, the
// foreground 8 and the cursor at the start of row 22.
inline void drawRowAsSpinnersLeaveIt(ConsoleOnPc& run) {
    run.machine.addFile(pictureFile, testPicture());
    run.console.loadPicture("ZOVIVAV.DAT");
    run.console.setForeground(0);
    run.console.moveCursor(animationRow, 32);
    run.console.writeLine("an oxu production");
    run.console.setForeground(8);
    run.console.moveCursor(animationRow, 3);
    run.console.writeLine("\xB3" + std::string(28, ' '));
    run.console.moveCursor(animationRow, 49);
    run.console.writeLine(std::string(28, ' ') + "\xB3");
}

// Keys as the BIOS delivers them.
constexpr platform::BiosKey escKey{0x1B, 0x01};
constexpr platform::BiosKey letterKey{'q', 0x10};
constexpr platform::BiosKey ctrlCKey{0x03, 0x2E};
constexpr platform::BiosKey upArrowKey{0xE0, 0x48};  // the extended layout's own arrow
constexpr platform::BiosKey breakKey{0x00, 0x00};

// The state of a row shown at virtual time t.
inline const simulation::RowState& stateAt(const std::vector<simulation::RowState>& history,
                                           double t) {
    for (const simulation::RowState& s : history)
        if (s.start <= t && t < s.end) return s;
    ADD_FAILURE() << "no row state at " << t;
    return history.back();
}

// One marquee frame as it was shown: when register 1 was set for it, the value, and the
// row the frame left on screen until the next one.
struct ShownFrame {
    double start = 0;
    double end = 0;
    int pulse = 0;
    simulation::RowState row;
};

// Every frame the marquee drew, found by its setting of register 1; a frame lasts until
// the next frame or, for the last, until row 21 next changes or the run stopped.
inline std::vector<ShownFrame> shownFrames(const simulation::SimulatedPc& machine) {
    std::vector<ShownFrame> frames;
    for (const simulation::ScreenEvent& e :
         machine.record().eventsOf(platform::DisplayChangeKind::Palette))
        if (e.reg == 1) frames.push_back({e.time, 0, e.palette[1], {}});
    const auto history = machine.record().rowHistory(animationRow);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i + 1 < frames.size()) {
            frames[i].end = frames[i + 1].start;
        } else {
            frames[i].end = std::min(stateAt(history, frames[i].start).end, machine.now());
        }
        // The frame is written right after the register is set, at the same instant.
        frames[i].row = stateAt(history, (frames[i].start + frames[i].end) / 2);
    }
    return frames;
}

inline std::string rowText(const std::vector<std::uint8_t>& cells, int first, int last) {
    std::string s;
    for (int c = first; c <= last; ++c)
        s += char(cells[std::size_t(c - 1) * 2]);
    return s;
}

}  // namespace oxu::intro::testing
