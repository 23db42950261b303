#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "frame/Program.h"
#include "frame/StartUp.h"

namespace oxu::frame::test {
namespace {

bool introRan = false;
void markingIntro(console::Console& c) {
    introRan = true;
    c.clearScreen();
}

struct Outcome {
    int code;
    std::string output;
    bool introRan;
    std::size_t screenEvents;
    int prompts;
};

Outcome runWith(simulation::SimulatedPcConfig config) {
    config.outputIsConsole = false;
    simulation::SimulatedPc machine(config);
    machine.typeKey(1.0, {'x', 0x2D});
    introRan = false;
    const int code = runProgram(machine.pc(), markingIntro);
    return {code, bytesOf(machine.standardOutput()), introRan, machine.record().events().size(),
            machine.keyPromptWaits()};
}

TEST(StartUp, FailuresEndBeforeTheScreenIsTouched) {
    struct Case {
        const char* name;
        platform::DosVersion version;
        platform::LowestLayerFault fault;
        std::size_t memory;
        int code;
        std::string output;
    };
    const Case cases[] = {
        {"DOS 1.x ends silently", {1, 10}, platform::LowestLayerFault::None, 640 * 1024, 1, ""},
        {"DOS 2.0",
         {2, 0},
         platform::LowestLayerFault::None,
         640 * 1024,
         1,
         "\r\nRequires DOS 2.10 or later\r\n"},
        {"too little memory",
         {5, 0},
         platform::LowestLayerFault::None,
         fixedMemoryNeed,
         1,
         "\r\nOut of memory\r\n"},
        {"no floating point",
         {5, 0},
         platform::LowestLayerFault::FloatingPointMissing,
         640 * 1024,
         255,
         "\r\nrun-time error R6002\r\n- floating point not loaded\r\n"},
        {"stack too small",
         {5, 0},
         platform::LowestLayerFault::StackOverflow,
         640 * 1024,
         255,
         "\r\nrun-time error R6000\r\n- stack overflow\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        simulation::SimulatedPcConfig config;
        config.dosVersion = k.version;
        config.lowestLayerFault = k.fault;
        config.grantedMemory = k.memory;
        const Outcome o = runWith(config);
        EXPECT_EQ(o.code, k.code);
        EXPECT_EQ(o.output, k.output);
        EXPECT_FALSE(o.introRan);
        EXPECT_EQ(o.prompts, 0);
        // Only the display probe (which re-selects the shown page) may have run.
        EXPECT_LE(o.screenEvents, 1u);
    }
}

TEST(StartUp, Dos210IsEnough) {
    simulation::SimulatedPcConfig config;
    config.dosVersion = {2, 10};
    const Outcome o = runWith(config);
    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(o.introRan);
}

TEST(StartUp, EveryEndPutsBackVectorsAndBreakChecking) {
    struct Case {
        const char* name;
        void (*intro)(console::Console&);
        std::size_t memory;
        int code;
    };
    const Case cases[] = {
        {"normal end", markingIntro, 640 * 1024, 0},
        {"fatal error", [](console::Console& c) { c.moveCursor(0, 0); }, 640 * 1024, 1},
        {"out of memory", markingIntro, 100, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        simulation::SimulatedPcConfig config;
        config.breakChecking = true;
        config.grantedMemory = k.memory;
        config.outputIsConsole = false;
        simulation::SimulatedPc machine(config);
        std::uint32_t before[3];
        const std::uint8_t vectors[3] = {0x00, 0x04, 0x24};
        for (int i = 0; i < 3; ++i)
            before[i] = machine.pc().interruptVector(vectors[i]);
        EXPECT_EQ(runProgram(machine.pc(), k.intro), k.code);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(machine.pc().interruptVector(vectors[i]), before[i]);
        EXPECT_TRUE(machine.pc().extendedBreakChecking());
    }
}

TEST(StartUp, BreakCheckingIsOffAndVectorsTakenWhileTheIntroRuns) {
    simulation::SimulatedPcConfig config;
    config.breakChecking = true;
    simulation::SimulatedPc machine(config);
    static simulation::SimulatedPc* running;
    static bool breakWhileRunning;
    static std::uint32_t criticalWhileRunning;
    running = &machine;
    const std::uint32_t criticalBefore = machine.pc().interruptVector(0x24);
    runProgram(machine.pc(), [](console::Console& c) {
        breakWhileRunning = running->pc().extendedBreakChecking();
        criticalWhileRunning = running->pc().interruptVector(0x24);
        c.clearScreen();
    });
    EXPECT_FALSE(breakWhileRunning);
    EXPECT_NE(criticalWhileRunning, criticalBefore);
}

}  // namespace
}  // namespace oxu::frame::test
