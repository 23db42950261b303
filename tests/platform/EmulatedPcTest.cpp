#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/SimulatedPc.h"

namespace oxu::platform {
namespace {

using simulation::SimulatedPc;
using simulation::SimulatedPcConfig;

std::string rowText(const SimulatedPc& pc, int row) {
    std::string s;
    for (int c = 0; c < pc.columns(); ++c)
        s += char(pc.shownCells()[std::size_t((row * pc.columns() + c) * 2)]);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

void type(SimulatedPc& pc, std::string_view text) {
    for (const char c : text)
        pc.writeCharacter(std::uint8_t(c));
}

TEST(EmulatedPc, TeletypeFollowsTheBiosCursorAndScrollsAtTheBottom) {
    SimulatedPc pc;
    pc.setCursorPosition(0, {1, 4});
    type(pc, "ab\r\ncd");
    EXPECT_EQ(rowText(pc, 1), "    ab");
    EXPECT_EQ(rowText(pc, 2), "cd");
    EXPECT_EQ(pc.cursor(0).position, (BiosPosition{2, 2}));

    pc.setCursorPosition(0, {24, 78});
    type(pc, "xyz");  // wraps at the end of the last row and scrolls the whole screen
    EXPECT_EQ(rowText(pc, 23).substr(78), "xy");
    EXPECT_EQ(rowText(pc, 24), "z");
    EXPECT_EQ(rowText(pc, 1), "cd") << "the screen moved up one row";
}

TEST(EmulatedPc, ScrollAndRepeatedWriteStayInsideTheirArea) {
    SimulatedPc pc;
    for (std::uint8_t r = 0; r < 25; ++r) {
        pc.setCursorPosition(0, {r, 0});
        pc.writeCharacters(0, std::uint8_t('A' + r), 0x1F, 3);
    }
    pc.scrollUp(1, {0, 0}, {23, 79}, 0x4E);
    EXPECT_EQ(rowText(pc, 0), "BBB");
    EXPECT_EQ(rowText(pc, 22), "XXX");
    EXPECT_EQ(rowText(pc, 23), "");
    EXPECT_EQ(pc.shownCells()[23 * 160 + 1], 0x4E);
    EXPECT_EQ(rowText(pc, 24), "YYY") << "rows outside the window stay";
    pc.scrollUp(0, {0, 0}, {23, 79}, 0x07);
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(rowText(pc, r), "");
    EXPECT_EQ(pc.shownCells()[1], 0x07);
}

// An 80 x 43 page 4 runs past the end of the colour text memory: the rows inside it
// scroll as ever, and what lies beyond reads as 0 and takes nothing.
TEST(EmulatedPc, ScrollingAPageThatRunsPastDisplayMemoryKeepsInsideIt) {
    SimulatedPcConfig config;
    config.display.rows = 43;
    config.display.activePage = 4;
    SimulatedPc pc(config);
    const std::uint32_t pageStart = pc.pageStart(4);
    ASSERT_GT(pageStart + 43 * 160, EmulatedPc::displayMemoryStart + EmulatedPc::displayMemorySize);
    const std::uint32_t lastRowInside = (0xC0000 - pageStart) / 160 - 1;
    for (std::uint32_t r = 0; r <= lastRowInside; ++r) {
        pc.setCursorPosition(4, {std::uint8_t(r), 0});
        pc.writeCharacters(4, std::uint8_t('A' + r % 26), 0x1F, 80);
    }
    pc.scrollUp(1, {0, 0}, {41, 79}, 0x07);
    EXPECT_EQ(pc.displayByte(pageStart), 'B');
    EXPECT_EQ(pc.displayByte(pageStart + (lastRowInside - 1) * 160),
              std::uint8_t('A' + lastRowInside % 26));
    EXPECT_EQ(pc.displayByte(pageStart + lastRowInside * 160), 0);
}

TEST(EmulatedPc, MemoryOutsideDisplayAndBiosDataIsNotStored) {
    SimulatedPc pc;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    pc.writeMemory({0x1000, 0}, bytes);
    std::vector<std::uint8_t> back(4, 0xFF);
    pc.readMemory({0x1000, 0}, back);
    EXPECT_EQ(back, std::vector<std::uint8_t>(4, 0));
    pc.writeMemory({0x40, 0x50}, std::vector<std::uint8_t>{7, 9});
    EXPECT_EQ(pc.cursor(0).position, (BiosPosition{9, 7})) << "the BIOS data area holds the cursor";
}

TEST(EmulatedPc, KeyboardBufferHoldsFifteenKeys) {
    SimulatedPc pc;
    for (int i = 0; i < 17; ++i)
        pc.typeKey(0, {std::uint8_t('a' + i), 0});
    EXPECT_EQ(pc.keysWaiting(), 15u);
    EXPECT_EQ(pc.keysLost(), 2u);
    EXPECT_EQ(pc.takeKey(false).character, 'a');
}

TEST(EmulatedPc, ModeSetLoadsTheAdaptersDefaultPalette) {
    SimulatedPcConfig config;
    config.display.kind = DisplayKind::Ega200;
    SimulatedPc pc(config);
    pc.setPaletteRegister(8, 40);
    pc.setVideoMode(3);
    EXPECT_EQ(pc.paletteRegister(8), 16);
    EXPECT_EQ(pc.paletteRegister(6), 6);
}

}  // namespace
}  // namespace oxu::platform
