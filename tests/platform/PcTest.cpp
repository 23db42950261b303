#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/SimulatedPc.h"

namespace oxu::platform {
namespace {

using simulation::SimulatedPc;
using simulation::SimulatedPcConfig;

std::string rowText(const SimulatedPc& machine, int row) {
    std::string s;
    for (int c = 0; c < machine.pc().columns(); ++c)
        s += char(machine.pc().shownCells()[std::size_t((row * machine.pc().columns() + c) * 2)]);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

void type(SimulatedPc& machine, std::string_view text) {
    for (const char c : text)
        machine.pc().writeCharacter(std::uint8_t(c));
}

TEST(Pc, TeletypeFollowsTheBiosCursorAndScrollsAtTheBottom) {
    SimulatedPc machine;
    machine.pc().setCursorPosition(0, {1, 4});
    type(machine, "ab\r\ncd");
    EXPECT_EQ(rowText(machine, 1), "    ab");
    EXPECT_EQ(rowText(machine, 2), "cd");
    EXPECT_EQ(machine.pc().cursor(0).position, (BiosPosition{2, 2}));

    machine.pc().setCursorPosition(0, {24, 78});
    type(machine, "xyz");  // wraps at the end of the last row and scrolls the whole screen
    EXPECT_EQ(rowText(machine, 23).substr(78), "xy");
    EXPECT_EQ(rowText(machine, 24), "z");
    EXPECT_EQ(rowText(machine, 1), "cd") << "the screen moved up one row";
}

TEST(Pc, ScrollAndRepeatedWriteStayInsideTheirArea) {
    SimulatedPc machine;
    for (std::uint8_t r = 0; r < 25; ++r) {
        machine.pc().setCursorPosition(0, {r, 0});
        machine.pc().writeCharacters(0, std::uint8_t('A' + r), 0x1F, 3);
    }
    machine.pc().scrollUp(1, {0, 0}, {23, 79}, 0x4E);
    EXPECT_EQ(rowText(machine, 0), "BBB");
    EXPECT_EQ(rowText(machine, 22), "XXX");
    EXPECT_EQ(rowText(machine, 23), "");
    EXPECT_EQ(machine.pc().shownCells()[23 * 160 + 1], 0x4E);
    EXPECT_EQ(rowText(machine, 24), "YYY") << "rows outside the window stay";
    machine.pc().scrollUp(0, {0, 0}, {23, 79}, 0x07);
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(rowText(machine, r), "");
    EXPECT_EQ(machine.pc().shownCells()[1], 0x07);
}

// An 80 x 43 page 4 runs past the end of the colour text memory: the rows inside it
// scroll as ever, and what lies beyond reads as 0 and takes nothing.
TEST(Pc, ScrollingAPageThatRunsPastDisplayMemoryKeepsInsideIt) {
    SimulatedPcConfig config;
    config.display.rows = 43;
    config.display.activePage = 4;
    SimulatedPc machine(config);
    const std::uint32_t pageStart = machine.pc().pageStart(4);
    ASSERT_GT(pageStart + 43 * 160,
              platform::Pc::displayMemoryStart + platform::Pc::displayMemorySize);
    const std::uint32_t lastRowInside = (0xC0000 - pageStart) / 160 - 1;
    for (std::uint32_t r = 0; r <= lastRowInside; ++r) {
        machine.pc().setCursorPosition(4, {std::uint8_t(r), 0});
        machine.pc().writeCharacters(4, std::uint8_t('A' + r % 26), 0x1F, 80);
    }
    machine.pc().scrollUp(1, {0, 0}, {41, 79}, 0x07);
    EXPECT_EQ(machine.pc().displayByte(pageStart), 'B');
    EXPECT_EQ(machine.pc().displayByte(pageStart + (lastRowInside - 1) * 160),
              std::uint8_t('A' + lastRowInside % 26));
    EXPECT_EQ(machine.pc().displayByte(pageStart + lastRowInside * 160), 0);
}

TEST(Pc, MemoryOutsideDisplayAndBiosDataIsNotStored) {
    SimulatedPc machine;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    machine.pc().writeMemory({0x1000, 0}, bytes);
    std::vector<std::uint8_t> back(4, 0xFF);
    machine.pc().readMemory({0x1000, 0}, back);
    EXPECT_EQ(back, std::vector<std::uint8_t>(4, 0));
    machine.pc().writeMemory({0x40, 0x50}, std::vector<std::uint8_t>{7, 9});
    EXPECT_EQ(machine.pc().cursor(0).position, (BiosPosition{9, 7}))
        << "the BIOS data area holds the cursor";
}

TEST(Pc, KeyboardBufferHoldsFifteenKeys) {
    SimulatedPc machine;
    for (int i = 0; i < 17; ++i)
        machine.typeKey(0, {std::uint8_t('a' + i), 0});
    EXPECT_EQ(machine.pc().keysWaiting(), 15u);
    EXPECT_EQ(machine.keysLost(), 2u);
    EXPECT_EQ(machine.pc().takeKey(false).character, 'a');
}

TEST(Pc, ModeSetLoadsTheAdaptersDefaultPalette) {
    SimulatedPcConfig config;
    config.display.kind = DisplayKind::Ega200;
    SimulatedPc machine(config);
    machine.pc().setPaletteRegister(8, 40);
    machine.pc().setVideoMode(3);
    EXPECT_EQ(machine.pc().paletteRegister(8), 16);
    EXPECT_EQ(machine.pc().paletteRegister(6), 6);
}

}  // namespace
}  // namespace oxu::platform
