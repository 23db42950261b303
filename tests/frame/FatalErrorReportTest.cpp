#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "fatal/FatalError.h"
#include "frame/MessageTable.h"
#include "frame/Program.h"

namespace oxu::frame::test {
namespace {

fatal::SourcePlace loadCall;

// An intro that fails the way a missing picture file fails it.
void introWithoutPicture(console::Console& c) {
    c.clearScreen();
    loadCall = fatal::SourcePlace::current(), c.loadPicture("ZOVIVAV.DAT");
}

fatal::SourcePlace raiseCall;

void introRaisingAnUnlistedNumber(console::Console& c) {
    c.clearScreen();
    raiseCall = fatal::SourcePlace::current();
    fatal::CallSite call(raiseCall);
    fatal::raiseFatalError(fatal::ErrorNumber{99});
}

TEST(FatalErrorReport, MissingPictureAtTheConsoleReportsOnRow2AndPromptsOnRow4) {
    simulation::SimulatedPc pc;
    pc.typeKey(2.0, {'x', 0x2D});
    const int code = runProgram(pc, introWithoutPicture);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(trimmed(rowText(pc, 1)), "");
    EXPECT_EQ(trimmed(rowText(pc, 2)),
              "File not found in module OXUINTRO at address " + printedPlace(loadCall));
    EXPECT_EQ(trimmed(rowText(pc, 3)), "");
    EXPECT_EQ(trimmed(rowText(pc, 4)), "Hit any key to return to system");
    EXPECT_EQ(pc.keyPromptWaits(), 1);
    EXPECT_EQ(pc.paletteRegister(1), 1);
    EXPECT_TRUE(pc.cursorShape().visible()) << "the shutdown shows the cursor again";
}

TEST(FatalErrorReport, RedirectedOutputGetsTheExactBytesAndNoPrompt) {
    simulation::SimulatedPcConfig config;
    config.outputIsConsole = false;
    simulation::SimulatedPc pc(config);
    EXPECT_EQ(runProgram(pc, introWithoutPicture), 1);
    EXPECT_EQ(bytesOf(pc.standardOutput()), "\r\nFile not found in module OXUINTRO at address " +
                                                printedPlace(loadCall) + "\r\n");
    EXPECT_EQ(pc.keyPromptWaits(), 0);
}

TEST(FatalErrorReport, NumbersTheTableLacksAreUnprintable) {
    simulation::SimulatedPcConfig config;
    config.outputIsConsole = false;
    simulation::SimulatedPc pc(config);
    EXPECT_EQ(runProgram(pc, introRaisingAnUnlistedNumber), 1);
    EXPECT_EQ(bytesOf(pc.standardOutput()), "\r\nUnprintable error in module OXUINTRO at address " +
                                                printedPlace(raiseCall) + "\r\n");
    EXPECT_EQ(messageText(fatal::ErrorNumber{5}), "Illegal function call");
    EXPECT_EQ(messageText(fatal::ErrorNumber{0x1005}), "Illegal function call");
}

// Every text the program can print, by its number; a plain code counts as class 10h.
TEST(MessageTable, HoldsEachTextUnderItsNumber) {
    const std::pair<std::uint16_t, std::string_view> texts[] = {
        {0x0005, "Illegal function call"},
        {0x000E, "Out of string space"},
        {0x0035, "File not found"},
        {0x1036, "Bad file mode"},
        {0x0039, "Device I/O error"},
        {0x0044, "Device unavailable"},
        {0x0046, "Permission denied"},
        {0x0047, "Disk not ready"},
        {0x0048, "Disk-media error"},
        {0x004B, "Path/File access error"},
        {0x104C, "Path not found"},
        {0x10FF, "Unprintable error"},
        {0x0063, "Unprintable error"},
        {0x8007, "Hit any key to return to system"},
        {0x8008, " in "},
        {0x800B, "module "},
        {0x800C, " at address "},
        {0x9800, "Requires DOS 2.10 or later"},
        {0x9802, "Out of memory"},
        {0x9AFF, "\r\nrun-time error "},
        {0x9A00, "R6000\r\n- stack overflow\r\n"},
        {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
        {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    };
    for (const auto& [number, text] : texts)
        EXPECT_EQ(messageText(fatal::ErrorNumber{number}), text) << std::hex << number;
}

TEST(FatalErrorReport, ThePromptOnlyComesAtAnInteractiveConsole) {
    struct Case {
        const char* name;
        bool inputConsole, outputConsole;
        int prompts;
    };
    const Case cases[] = {{"both the console", true, true, 1},
                          {"input redirected", false, true, 0},
                          {"output redirected", true, false, 0},
                          {"both redirected", false, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        simulation::SimulatedPcConfig config;
        config.inputIsConsole = k.inputConsole;
        config.outputIsConsole = k.outputConsole;
        simulation::SimulatedPc pc(config);
        pc.typeKey(1.0, {'x', 0x2D});
        EXPECT_EQ(runProgram(pc, introWithoutPicture), 1);
        EXPECT_EQ(pc.keyPromptWaits(), k.prompts);
    }
}

TEST(FatalErrorReport, KeysTypedBeforeThePromptDoNotEndIt) {
    simulation::SimulatedPc pc;
    pc.typeKey(0.0, {0x1B, 0x01});
    pc.typeKey(0.0, {'a', 0x1E});
    pc.typeKey(5.0, {'x', 0x2D});
    EXPECT_EQ(runProgram(pc, introWithoutPicture), 1);
    EXPECT_DOUBLE_EQ(pc.now(), 5.0) << "the prompt waited for the key typed after it";
    EXPECT_EQ(pc.keysWaiting(), 0u);
}

TEST(FatalErrorReport, NormalEndShowsNoReportAndNoPrompt) {
    simulation::SimulatedPcConfig config;
    config.outputIsConsole = false;
    simulation::SimulatedPc pc(config);
    const int code = runProgram(pc, [](console::Console& c) {
        c.clearScreen();
        c.setPaletteRegister(1, 9);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(pc.standardOutput().empty());
    EXPECT_EQ(pc.keyPromptWaits(), 0);
    EXPECT_EQ(pc.paletteRegister(1), 1);
}

}  // namespace
}  // namespace oxu::frame::test
