#include <gtest/gtest.h>

#include <vector>

#include "TextScreenFixture.h"

namespace oxu::console::test {
namespace {

using platform::BiosPosition;
using platform::CursorShape;

// Fills every cell of page 0 with a recognisable pattern so that blanking shows.
void scribble(simulation::SimulatedPc& machine) {
    std::vector<std::uint8_t> cells(4000);
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = std::uint8_t('A' + (i / 2) % 26);
        cells[i + 1] = 0x4E;
    }
    machine.pc().writeMemory({0xB800, 0}, cells);
}

TEST(TextScreen, ClearScreenBlanksAllRowsInTheCurrentAttribute) {
    ScreenOnPc s;
    scribble(s.machine);
    s.screen.clearScreen();
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(s.attribute(r, c), 0x07) << r << "," << c;
    EXPECT_EQ(s.rowText(25), std::string(80, ' '));
    EXPECT_EQ(s.screen.cursorRow(), 1);
    EXPECT_EQ(s.screen.cursorColumn(), 1);

    s.screen.setForeground(0);
    scribble(s.machine);
    s.screen.clearScreen();
    for (int r = 1; r <= 25; ++r) {
        ASSERT_EQ(s.rowText(r), std::string(80, ' '));
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(s.attribute(r, c), 0x00);
    }
}

TEST(TextScreen, WriteLineFillsItsCellsAndMovesToTheNextRow) {
    ScreenOnPc s;
    s.screen.clearScreen();
    s.screen.setForeground(15);
    s.screen.moveCursor(21, 32);
    s.screen.writeLine("abc");
    EXPECT_EQ(s.rowText(21, 31, 35), " abc ");
    EXPECT_EQ(s.attribute(21, 32), 0x0F);
    EXPECT_EQ(s.attribute(21, 35), 0x07);
    EXPECT_EQ(s.rowText(22), std::string(80, ' '));
    EXPECT_EQ(s.screen.cursorRow(), 22);
    EXPECT_EQ(s.screen.cursorColumn(), 1);
}

TEST(TextScreen, WriteTextLeavesTheCursorBehindTheTextAndSetsTheBiosRecord) {
    ScreenOnPc s;
    s.screen.clearScreen();
    s.screen.moveCursor(21, 4);
    s.screen.writeText(std::string(73, 'x'));
    EXPECT_EQ(s.rowText(21, 3, 77), " " + std::string(73, 'x') + " ");
    EXPECT_EQ(s.screen.cursorRow(), 21);
    EXPECT_EQ(s.screen.cursorColumn(), 77);
    EXPECT_EQ(s.biosCursorRecord(), (BiosPosition{20, 76}));
    // The hidden hardware cursor stays where the move put it.
    EXPECT_EQ(s.machine.pc().hardwareCursor(), (BiosPosition{20, 3}));
}

TEST(TextScreen, FullRowThenFurtherWrites) {
    struct Case {
        const char* name;
        std::string second;  // written after "ab" at column 79
        bool asLine;
        int row, column;  // cursor after the second write
        int landsAt;      // column of row 6 where the second write's first glyph lands (0: none)
    };
    const Case cases[] = {
        {"one more glyph goes to the next row", "c", false, 6, 2, 1},
        {"an empty line end moves one row only", "", true, 6, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScreenOnPc s;
        s.screen.clearScreen();
        s.screen.moveCursor(5, 79);
        s.screen.writeText("ab");
        EXPECT_EQ(s.rowText(5, 79, 80), "ab");
        EXPECT_EQ(s.screen.cursorColumn(), 81);
        if (k.asLine)
            s.screen.writeLine(k.second);
        else
            s.screen.writeText(k.second);
        EXPECT_EQ(s.screen.cursorRow(), k.row);
        EXPECT_EQ(s.screen.cursorColumn(), k.column);
        if (k.landsAt) {
            EXPECT_EQ(s.glyph(6, k.landsAt), std::uint8_t(k.second[0]));
        }
        EXPECT_EQ(s.rowText(7), std::string(80, ' '));
    }
}

TEST(TextScreen, TextThatDoesNotFitStartsOnTheNextRowAndLongTextWraps) {
    ScreenOnPc s;
    s.screen.clearScreen();
    s.screen.moveCursor(5, 79);
    s.screen.writeText("xyz");
    EXPECT_EQ(s.rowText(5, 78, 80), "   ");
    EXPECT_EQ(s.rowText(6, 1, 4), "xyz ");

    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += char('0' + i % 10);
    s.screen.moveCursor(10, 1);
    s.screen.writeText(hundred);
    EXPECT_EQ(s.rowText(10), hundred.substr(0, 80));
    EXPECT_EQ(s.rowText(11, 1, 21), hundred.substr(80) + " ");
    EXPECT_EQ(s.screen.cursorRow(), 11);
    EXPECT_EQ(s.screen.cursorColumn(), 21);
}

TEST(TextScreen, LineEndOnTheLastRowsScrollsTheWindowButNotRow25) {
    for (const int row : {24, 25}) {
        SCOPED_TRACE(row);
        ScreenOnPc s;
        s.screen.clearScreen();
        for (int r = 1; r <= 25; ++r) {
            s.screen.moveCursor(r, 1);
            s.screen.writeText("row" + std::to_string(r));
        }
        s.screen.setForeground(9);
        s.screen.moveCursor(row, 10);
        s.screen.writeLine("!");
        EXPECT_EQ(s.rowText(1, 1, 4), "row2");
        EXPECT_EQ(s.rowText(23, 1, 5), "row24");
        EXPECT_EQ(s.rowText(24), std::string(80, ' '));
        EXPECT_EQ(s.attribute(24, 1), 0x09);
        EXPECT_EQ(s.rowText(25, 1, 5), "row25");
        EXPECT_EQ(s.glyph(25, 10), row == 25 ? '!' : ' ');
        EXPECT_EQ(s.screen.cursorRow(), 24);
        EXPECT_EQ(s.screen.cursorColumn(), 1);
    }
}

TEST(TextScreen, MoveCursorAcceptsTheScreenAndRejectsEverythingElse) {
    ScreenOnPc s;
    s.screen.clearScreen();
    s.screen.moveCursor(25, 1);
    EXPECT_EQ(s.screen.cursorRow(), 25);
    s.screen.moveCursor(3, 7);
    const int bad[][2] = {{26, 1}, {0, 1}, {21, 0}, {21, 81}, {-1, 1}, {1, -1}};
    for (const auto& position : bad) {
        const int row = position[0], column = position[1];
        SCOPED_TRACE(testing::Message() << row << "," << column);
        EXPECT_EQ(fatalErrorOf([&] { s.screen.moveCursor(row, column); }).value, 0x1005);
        EXPECT_EQ(s.screen.cursorRow(), 3);
        EXPECT_EQ(s.screen.cursorColumn(), 7);
        EXPECT_EQ(s.machine.pc().hardwareCursor(), (BiosPosition{2, 6}));
    }
}

TEST(TextScreen, ForegroundComposesTheAttribute) {
    const std::pair<int, std::uint8_t> cases[] = {{15, 0x0F}, {8, 0x08},  {1, 0x01}, {0, 0x00},
                                                  {7, 0x07},  {16, 0x80}, {31, 0x8F}};
    for (const auto& [index, attribute] : cases) {
        ScreenOnPc s;
        s.screen.setForeground(index);
        EXPECT_EQ(s.screen.attribute(), attribute) << index;
    }
    ScreenOnPc s;
    s.screen.setForeground(15);
    for (const int index : {32, -1, 1000}) {
        EXPECT_EQ(fatalErrorOf([&] { s.screen.setForeground(index); }).value, 0x1005);
        EXPECT_EQ(s.screen.foreground(), 15);
        EXPECT_EQ(s.screen.attribute(), 0x0F);
    }
}

// The first of the six operations prepares the display (here: loads the default
// palette), failing or not; a moveCursor only once its checks pass, an empty writeText not.
TEST(TextScreen, FirstOperationPreparesTheDisplay) {
    struct Case {
        const char* name;
        void (*operation)(TextScreen&);
        bool fails;
        bool prepares;
    };
    const Case cases[] = {
        {"clearScreen", [](TextScreen& t) { t.clearScreen(); }, false, true},
        {"setForeground", [](TextScreen& t) { t.setForeground(15); }, false, true},
        {"failing setForeground", [](TextScreen& t) { t.setForeground(32); }, true, true},
        {"moveCursor", [](TextScreen& t) { t.moveCursor(21, 4); }, false, true},
        {"failing moveCursor", [](TextScreen& t) { t.moveCursor(0, 4); }, true, false},
        {"writeText", [](TextScreen& t) { t.writeText("x"); }, false, true},
        {"empty writeText", [](TextScreen& t) { t.writeText(""); }, false, false},
        {"empty writeLine", [](TextScreen& t) { t.writeLine(""); }, false, true},
        {"setPaletteRegister -1", [](TextScreen& t) { t.setPaletteRegister(1, -1); }, false, true},
        {"failing setPaletteRegister", [](TextScreen& t) { t.setPaletteRegister(16, 1); }, true,
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScreenOnPc s;
        s.machine.pc().setPaletteRegister(1, 33);
        if (k.fails) {
            EXPECT_EQ(fatalErrorOf([&] { k.operation(s.screen); }).value, 0x1005);
        } else {
            k.operation(s.screen);
        }
        EXPECT_EQ(s.screen.prepared(), k.prepares);
        EXPECT_EQ(s.machine.pc().paletteRegister(1), k.prepares ? 1 : 33);
    }
}

TEST(TextScreen, HardwareCursorIsHiddenFromTheFirstClear) {
    ScreenOnPc s;
    EXPECT_TRUE(s.machine.pc().cursorShape().visible());
    s.screen.clearScreen();
    EXPECT_EQ(s.machine.pc().cursorShape(), (CursorShape{0x27, 0x07}))
        << "start line 7 with bit 5 set";
    EXPECT_EQ(s.machine.pc().hardwareCursor(), (BiosPosition{0, 0}));
    const auto shapesSet =
        s.machine.record().eventsOf(platform::DisplayChangeKind::CursorShape).size();
    s.screen.moveCursor(21, 4);
    s.screen.writeLine("x");
    EXPECT_EQ(s.machine.record().eventsOf(platform::DisplayChangeKind::CursorShape).size(),
              shapesSet)
        << "a hidden cursor is not hidden again";
}

TEST(TextScreen, StartOnRow25ScrollsOnceAndStillClearsEverything) {
    simulation::SimulatedPcConfig config;
    config.display.cursor = {24, 10};
    ScreenOnPc s(config);
    EXPECT_TRUE(s.screen.scrollPending());
    EXPECT_EQ(s.screen.cursorRow(), 24);
    std::vector<std::uint8_t> line = {'d', 0x07, 'o', 0x07, 's', 0x07};
    s.machine.pc().writeMemory({0xB800, 23 * 160}, line);  // the prompt line DOS left on row 24
    s.screen.writeText("!");
    EXPECT_EQ(s.rowText(23, 1, 3), "dos") << "the window scrolled up one row first";
    s.screen.clearScreen();
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(s.rowText(r), std::string(80, ' '));
    EXPECT_EQ(s.screen.cursorRow(), 1);
    EXPECT_EQ(s.screen.cursorColumn(), 1);
}

TEST(TextScreen, RedirectedOutputGoesToDosAndTheScreenStays) {
    simulation::SimulatedPcConfig config;
    config.outputIsConsole = false;
    ScreenOnPc s(config);
    s.screen.setOutputIsConsole(false);
    s.screen.clearScreen();
    s.screen.moveCursor(21, 4);
    s.screen.writeText("\xB3x");
    s.screen.writeLine("yz");
    s.screen.writeLine("");
    const std::vector<std::uint8_t> expected = {0xB3, 'x', 'y', 'z', '\r', '\n', '\r', '\n'};
    EXPECT_EQ(s.machine.standardOutput(), expected);
    EXPECT_EQ(s.rowText(21), std::string(80, ' '));
    EXPECT_EQ(s.machine.pc().hardwareCursor(), (BiosPosition{20, 3})) << "moveCursor still acts";
}

TEST(TextScreen, EndPutsTheDisplayBackAndKeepsTheCells) {
    simulation::SimulatedPcConfig config;
    config.display.cursorShape = {0x0D, 0x0E};
    ScreenOnPc s(config);
    s.screen.clearScreen();
    s.screen.setPaletteRegister(1, 9);
    s.screen.writeLine("credits");
    s.screen.endScreen();
    EXPECT_EQ(s.machine.pc().paletteRegister(1), 1);
    EXPECT_EQ(s.machine.pc().border(), 0);
    EXPECT_EQ(s.machine.pc().cursorShape(), (CursorShape{0x0D, 0x0E}));
    EXPECT_EQ(s.machine.pc().hardwareCursor(), (BiosPosition{1, 0}));
    EXPECT_EQ(s.rowText(1, 1, 8), "credits ");
}

TEST(TextScreen, EndReplacesAHiddenStartShape) {
    struct Case {
        platform::DisplayKind kind;
        std::uint8_t mode;
        CursorShape expected;
    };
    const Case cases[] = {{platform::DisplayKind::Vga, 3, {7, 7}},
                          {platform::DisplayKind::Mda, 7, {0x0C, 0x0C}}};
    for (const Case& k : cases) {
        simulation::SimulatedPcConfig config;
        config.display.kind = k.kind;
        config.display.mode = k.mode;
        config.display.cursorShape = {0x20, 0x00};
        ScreenOnPc s(config);
        s.screen.clearScreen();
        s.screen.endScreen();
        EXPECT_EQ(s.machine.pc().cursorShape(), k.expected);
    }
}

TEST(TextScreen, EndWithoutAnyScreenOperationTouchesNothing) {
    ScreenOnPc s;
    const auto before = s.machine.record().events().size();
    s.screen.endScreen();
    EXPECT_EQ(s.machine.record().events().size(), before);
}

TEST(TextScreen, ModesAndRowCountsKeptOrReset) {
    using platform::DisplayKind;
    struct Case {
        const char* name;
        DisplayKind kind;
        std::uint8_t mode;
        std::uint8_t rows;
        bool reset;
        int columns, screenRows;
    };
    const Case cases[] = {
        {"80x25 colour", DisplayKind::Vga, 3, 25, false, 80, 25},
        {"40 columns", DisplayKind::Vga, 1, 25, false, 40, 25},
        {"43 rows on a VGA", DisplayKind::Vga, 3, 43, false, 80, 43},
        {"50 rows on a VGA", DisplayKind::Vga, 3, 50, false, 80, 50},
        {"43 rows on an EGA", DisplayKind::Ega350, 3, 43, false, 80, 43},
        {"50 rows on an EGA", DisplayKind::Ega350, 3, 50, true, 80, 25},
        {"43 rows on a 200-line EGA", DisplayKind::Ega200, 3, 43, true, 80, 25},
        {"graphics mode", DisplayKind::Vga, 0x12, 25, true, 80, 25},
        {"mono text", DisplayKind::Mda, 7, 25, false, 80, 25},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        simulation::SimulatedPcConfig config;
        config.display.kind = k.kind;
        config.display.mode = k.mode;
        config.display.rows = k.rows;
        config.display.cursor = {5, 5};
        ScreenOnPc s(config);
        EXPECT_EQ(s.screen.modeResetPending(), k.reset);
        EXPECT_EQ(s.screen.columns(), k.columns);
        EXPECT_EQ(s.screen.rows(), k.screenRows);
        EXPECT_EQ(s.screen.windowBottom(), k.screenRows - 1);
        EXPECT_EQ(s.screen.cursorRow(), k.reset ? 1 : 6);
        s.screen.clearScreen();
        EXPECT_EQ(s.machine.pc().mode(), k.reset ? 3 : k.mode);
        s.screen.endScreen();
        const auto modeSets = s.machine.record().eventsOf(platform::DisplayChangeKind::Mode).size();
        EXPECT_EQ(modeSets, k.reset ? 2u : 0u) << "a reset mode is set again at the end";
    }
}

// The console's own stores and the BIOS's blanking and scrolling meet on the shown page,
// whatever its number and however many rows the screen keeps.
TEST(TextScreen, WritesLandOnTheShownPageInEveryModeKept) {
    struct Case {
        const char* name;
        std::uint8_t mode, rows, page;
    };
    const Case cases[] = {{"80x25, page 0", 3, 25, 0},
                          {"80x25, page 3", 3, 25, 3},
                          {"40x25, page 5", 1, 25, 5},
                          {"80x43, page 1", 3, 43, 1},
                          {"80x50, page 2", 3, 50, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        simulation::SimulatedPcConfig config;
        config.display.mode = k.mode;
        config.display.rows = k.rows;
        config.display.activePage = k.page;
        ScreenOnPc s(config);
        ASSERT_FALSE(s.screen.modeResetPending());
        s.screen.clearScreen();
        s.screen.moveCursor(2, 3);
        s.screen.writeText("abc");
        s.screen.moveCursor(k.rows, 1);
        s.screen.writeText("xyz");
        const int columns = s.screen.columns();
        for (int r = 1; r <= k.rows; ++r) {
            std::string expected(std::size_t(columns), ' ');
            if (r == 2) expected.replace(2, 3, "abc");
            if (r == k.rows) expected.replace(0, 3, "xyz");
            ASSERT_EQ(s.rowText(r, 1, columns), expected) << "row " << r;
        }
        EXPECT_EQ(s.machine.pc().cursor(k.page).position,
                  (BiosPosition{std::uint8_t(k.rows - 1), 3}));
    }
}

// A start in a graphics mode sets a text mode at first use, and the page found active
// at the start is still the one written, shown, and shown again at the end.
TEST(TextScreen, AModeResetKeepsThePageFoundActive) {
    simulation::SimulatedPcConfig config;
    config.display.mode = 0x0D;
    config.display.activePage = 2;
    ScreenOnPc s(config);
    s.screen.clearScreen();
    EXPECT_EQ(s.machine.pc().activePage(), 2);
    s.screen.moveCursor(3, 1);
    s.screen.writeLine("abc");
    EXPECT_EQ(s.rowText(3, 1, 3), "abc");
    EXPECT_EQ(s.machine.pc().cursor(2).position, (BiosPosition{3, 0}));
    s.screen.endScreen();
    EXPECT_EQ(s.machine.pc().activePage(), 2);
    EXPECT_EQ(s.machine.pc().mode(), 3);
}

TEST(TextScreen, FortyColumnScreenRejectsColumn41) {
    simulation::SimulatedPcConfig config;
    config.display.mode = 1;
    ScreenOnPc s(config);
    s.screen.clearScreen();
    s.screen.moveCursor(21, 40);
    EXPECT_EQ(fatalErrorOf([&] { s.screen.moveCursor(21, 41); }).value, 0x1005);
}

// The probe only selects the page found active once more, also when the first screen
// operation will set a text mode of its own.
TEST(TextScreen, ProbeChangesNothingButReselectsTheActivePage) {
    const std::pair<std::uint8_t, std::uint8_t> starts[] = {{3, 0}, {3, 2}, {0x0D, 1}};
    for (const auto& [mode, page] : starts) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", page " << int(page));
        simulation::SimulatedPcConfig config;
        config.display.mode = mode;
        config.display.activePage = page;
        simulation::SimulatedPc machine(config);
        TextScreen screen(machine.pc(), machine.pc());
        screen.probeDisplay();
        const auto& events = machine.record().events();
        ASSERT_EQ(events.size(), 1u) << "one change: the page selected";
        EXPECT_EQ(events[0].kind, platform::DisplayChangeKind::ShownPage);
        EXPECT_EQ(events[0].page, page);
        EXPECT_EQ(machine.pc().activePage(), page);
        EXPECT_FALSE(screen.prepared());
    }
}

}  // namespace
}  // namespace oxu::console::test
