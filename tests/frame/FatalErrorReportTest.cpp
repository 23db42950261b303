#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "fatal/FatalError.h"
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
fatal::ErrorNumber numberToRaise{0};

void introRaising(console::Console& c) {
    c.clearScreen();
    raiseCall = fatal::SourcePlace::current();
    fatal::CallSite call(raiseCall);
    fatal::raiseFatalError(numberToRaise);
}

TEST(FatalErrorReport, MissingPictureAtTheConsoleReportsOnRow2AndPromptsOnRow4) {
    simulation::SimulatedPc machine;
    machine.typeKey(2.0, {'x', 0x2D});
    const int code = runProgram(machine.pc(), introWithoutPicture);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(trimmed(rowText(machine, 1)), "");
    EXPECT_EQ(trimmed(rowText(machine, 2)),
              "File not found in module OXUINTRO at address " + printedPlace(loadCall));
    EXPECT_EQ(trimmed(rowText(machine, 3)), "");
    EXPECT_EQ(trimmed(rowText(machine, 4)), "Hit any key to return to system");
    EXPECT_EQ(machine.keyPromptWaits(), 1);
    EXPECT_EQ(machine.pc().paletteRegister(1), 1);
    EXPECT_TRUE(machine.pc().cursorShape().visible()) << "the shutdown shows the cursor again";
}

// The report names each failure in its own words, by the number raised (a plain code
// counts as class 10h; a number the program has no text for is unprintable), and goes
// to a redirected output as exact bytes, with no prompt.
TEST(FatalErrorReport, EachErrorIsReportedInItsOwnWords) {
    const std::pair<std::uint16_t, std::string_view> reports[] = {
        {0x0005, "Illegal function call"}, {0x100E, "Out of string space"},
        {0x0035, "File not found"},        {0x0036, "Bad file mode"},
        {0x0039, "Device I/O error"},      {0x1044, "Device unavailable"},
        {0x0046, "Permission denied"},     {0x0047, "Disk not ready"},
        {0x0048, "Disk-media error"},      {0x004B, "Path/File access error"},
        {0x004C, "Path not found"},        {0x0063, "Unprintable error"},
        {0x10FF, "Unprintable error"},     {0x8100, "Unprintable error"},
    };
    for (const auto& [number, text] : reports) {
        SCOPED_TRACE(testing::Message() << std::hex << number);
        simulation::SimulatedPcConfig config;
        config.outputIsConsole = false;
        simulation::SimulatedPc machine(config);
        numberToRaise = fatal::ErrorNumber{number};
        EXPECT_EQ(runProgram(machine.pc(), introRaising), 1);
        EXPECT_EQ(bytesOf(machine.standardOutput()), "\r\n" + std::string(text) +
                                                         " in module OXUINTRO at address " +
                                                         printedPlace(raiseCall) + "\r\n");
        EXPECT_EQ(machine.keyPromptWaits(), 0);
    }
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
        simulation::SimulatedPc machine(config);
        machine.typeKey(1.0, {'x', 0x2D});
        EXPECT_EQ(runProgram(machine.pc(), introWithoutPicture), 1);
        EXPECT_EQ(machine.keyPromptWaits(), k.prompts);
    }
}

TEST(FatalErrorReport, KeysTypedBeforeThePromptDoNotEndIt) {
    simulation::SimulatedPc machine;
    machine.typeKey(0.0, {0x1B, 0x01});
    machine.typeKey(0.0, {'a', 0x1E});
    machine.typeKey(5.0, {'x', 0x2D});
    EXPECT_EQ(runProgram(machine.pc(), introWithoutPicture), 1);
    EXPECT_DOUBLE_EQ(machine.now(), 5.0) << "the prompt waited for the key typed after it";
    EXPECT_EQ(machine.pc().keysWaiting(), 0u);
}

TEST(FatalErrorReport, NormalEndShowsNoReportAndNoPrompt) {
    simulation::SimulatedPcConfig config;
    config.outputIsConsole = false;
    simulation::SimulatedPc machine(config);
    const int code = runProgram(machine.pc(), [](console::Console& c) {
        c.clearScreen();
        c.setPaletteRegister(1, 9);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(machine.standardOutput().empty());
    EXPECT_EQ(machine.keyPromptWaits(), 0);
    EXPECT_EQ(machine.pc().paletteRegister(1), 1);
}

}  // namespace
}  // namespace oxu::frame::test
