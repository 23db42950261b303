#include <gtest/gtest.h>

#include "frame/Program.h"
#include "intro/IntroSequence.h"
#include "simulation/SimulatedPc.h"

namespace oxu {
namespace {

TEST(ProgramRun, EmptyIntroClearsTheScreenAndEndsWithExitCodeZero) {
    simulation::SimulatedPc machine;
    const int code = frame::runProgram(machine.pc(), [](console::Console& c) { c.clearScreen(); });
    EXPECT_EQ(code, 0);
    const auto cells = machine.pc().shownCells();
    ASSERT_EQ(cells.size(), 4000u);
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        ASSERT_EQ(cells[i], 0x20);
        ASSERT_EQ(cells[i + 1], 0x07);
    }
}

}  // namespace
}  // namespace oxu
