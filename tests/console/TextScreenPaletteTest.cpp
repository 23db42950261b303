#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "TextScreenFixture.h"

namespace oxu::console::test {
namespace {

using platform::DisplayKind;

struct Display {
    const char* name;
    DisplayKind kind;
    std::uint8_t mode;
};

struct Sent {
    int value;
    int shownAs;  // -1: the call fails
};

struct PaletteCase {
    Display display;
    std::array<std::uint8_t, 16> defaults;
    std::vector<Sent> sent;  // values for register 1
    bool bordersFollowForeground;
};

const std::array<std::uint8_t, 16> vga = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
const std::array<std::uint8_t, 16> ega200 = {0,  1,  2,  3,  4,  5,  6,  7,
                                             16, 17, 18, 19, 20, 21, 22, 23};
const std::array<std::uint8_t, 16> mono = {0, 8, 8, 8, 8, 8, 8, 8, 0, 24, 24, 24, 24, 24, 24, 24};

const std::vector<PaletteCase>& paletteCases() {
    static const std::vector<PaletteCase> cases = {
        {{"VGA", DisplayKind::Vga, 3}, vga, {{9, 9}, {63, 63}, {0, 0}, {64, -1}, {-2, -1}}, false},
        {{"EGA 350 lines", DisplayKind::Ega350, 3}, vga, {{9, 9}, {63, 63}, {64, -1}}, false},
        {{"EGA 200 lines", DisplayKind::Ega200, 3},
         ega200,
         {{9, 25}, {7, 7}, {15, 31}, {16, -1}},
         true},
        {{"EGA mono", DisplayKind::Mono, 7},
         mono,
         {{0, 0}, {1, 8}, {2, 24}, {3, -1}, {9, -1}},
         true},
        {{"VGA in mode 7", DisplayKind::Vga, 7}, mono, {{1, 8}, {2, 24}, {9, -1}}, true},
    };
    return cases;
}

simulation::SimulatedPcConfig configFor(const Display& d) {
    simulation::SimulatedPcConfig config;
    config.display.kind = d.kind;
    config.display.mode = d.mode;
    return config;
}

TEST(TextScreenPalette, EachDisplayKindLoadsItsDefaultsAndMapsValues) {
    for (const PaletteCase& k : paletteCases()) {
        SCOPED_TRACE(k.display.name);
        ScreenOnPc s(configFor(k.display));
        // Scramble the adapter's registers so that the load at first use shows.
        for (std::uint8_t r = 0; r < 16; ++r)
            s.machine.pc().setPaletteRegister(r, 33);
        s.screen.clearScreen();
        for (std::uint8_t r = 0; r < 16; ++r)
            EXPECT_EQ(s.machine.pc().paletteRegister(r), k.defaults[r]) << int(r);
        for (const Sent& sent : k.sent) {
            SCOPED_TRACE(sent.value);
            const std::uint8_t before = s.machine.pc().paletteRegister(1);
            if (sent.shownAs < 0) {
                EXPECT_EQ(fatalErrorOf([&] { s.screen.setPaletteRegister(1, sent.value); }).value,
                          0x1005);
                EXPECT_EQ(s.machine.pc().paletteRegister(1), before);
            } else {
                s.screen.setPaletteRegister(1, sent.value);
                EXPECT_EQ(s.machine.pc().paletteRegister(1), sent.shownAs);
            }
        }
        const std::uint8_t before = s.machine.pc().paletteRegister(1);
        s.screen.setPaletteRegister(1, -1);
        EXPECT_EQ(s.machine.pc().paletteRegister(1), before) << "-1 changes nothing";
        EXPECT_EQ(fatalErrorOf([&] { s.screen.setPaletteRegister(16, 1); }).value, 0x1005);

        const auto borders =
            s.machine.record().eventsOf(platform::DisplayChangeKind::Border).size();
        s.screen.setForeground(15);
        EXPECT_EQ(s.machine.record().eventsOf(platform::DisplayChangeKind::Border).size(),
                  borders + (k.bordersFollowForeground ? 1 : 0));
    }
}

TEST(TextScreenPalette, DisplaysWithoutPaletteRegistersRejectEveryValue) {
    const Display displays[] = {{"MCGA", DisplayKind::Mcga, 3},
                                {"CGA", DisplayKind::Cga, 3},
                                {"MDA", DisplayKind::Mda, 7},
                                {"Hercules", DisplayKind::Hercules, 7}};
    for (const Display& d : displays) {
        SCOPED_TRACE(d.name);
        ScreenOnPc s(configFor(d));
        EXPECT_FALSE(s.screen.hasPalette());
        s.screen.clearScreen();
        for (const int value : {9, -1, 0})
            EXPECT_EQ(fatalErrorOf([&] { s.screen.setPaletteRegister(1, value); }).value, 0x1005);
        EXPECT_TRUE(s.machine.record().eventsOf(platform::DisplayChangeKind::WholePalette).empty());
    }
}

TEST(TextScreenPalette, RegisterChangeRecoloursWithoutTouchingCells) {
    ScreenOnPc s;
    s.screen.clearScreen();
    s.screen.setForeground(1);
    s.screen.writeText("blue");
    const auto cellsBefore = std::vector<std::uint8_t>(s.machine.pc().shownCells().begin(),
                                                       s.machine.pc().shownCells().end());
    const auto memoryChanges =
        s.machine.record().eventsOf(platform::DisplayChangeKind::Memory).size();
    s.screen.setPaletteRegister(1, 9);
    EXPECT_EQ(s.machine.pc().paletteRegister(1), 9);
    EXPECT_EQ(std::vector<std::uint8_t>(s.machine.pc().shownCells().begin(),
                                        s.machine.pc().shownCells().end()),
              cellsBefore);
    EXPECT_EQ(s.machine.record().eventsOf(platform::DisplayChangeKind::Memory).size(),
              memoryChanges);
}

}  // namespace
}  // namespace oxu::console::test
