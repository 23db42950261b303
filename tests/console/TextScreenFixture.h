// A text screen on a simulated PC, probed and cleared as the intro starts it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/TextScreen.h"
#include "fatal/FatalError.h"
#include "simulation/SimulatedPc.h"

namespace oxu::console::test {

inline simulation::SimulatedPcConfig vgaConfig() {
    return {};
}

struct ScreenOnPc {
    explicit ScreenOnPc(const simulation::SimulatedPcConfig& config = vgaConfig())
        : machine(config), screen(machine.pc(), machine.pc()) {
        screen.probeDisplay();
    }

    // Glyph and attribute of a cell (row and column counted from 1) of the shown page.
    std::uint8_t glyph(int row, int column) const {
        return machine.pc()
            .shownCells()[std::size_t(((row - 1) * machine.pc().columns() + column - 1) * 2)];
    }
    std::uint8_t attribute(int row, int column) const {
        return machine.pc()
            .shownCells()[std::size_t(((row - 1) * machine.pc().columns() + column - 1) * 2 + 1)];
    }
    std::string rowText(int row, int first = 1, int last = 80) const {
        std::string s;
        for (int c = first; c <= last; ++c)
            s += char(glyph(row, c));
        return s;
    }
    // The BIOS data area's cursor record for page 0: row and column from 0.
    platform::BiosPosition biosCursorRecord() { return machine.pc().cursor(0).position; }

    simulation::SimulatedPc machine;
    TextScreen screen;
};

// The error number an operation ends the program with; fails when it returns.
template <typename Operation>
fatal::ErrorNumber fatalErrorOf(Operation&& operation) {
    try {
        operation();
    } catch (const fatal::FatalError& e) {
        return e.number();
    }
    ADD_FAILURE() << "the operation returned";
    return {};
}

}  // namespace oxu::console::test
