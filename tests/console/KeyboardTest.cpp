#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "fatal/FatalError.h"
#include "frame/Program.h"
#include "intro/FramingSpinners.h"
#include "simulation/SimulatedPc.h"

namespace oxu {
namespace {

using platform::BiosKey;
using namespace std::string_literals;

const std::string esc = "\x1B";

// A console as the start-up leaves it, with the keyboard's layout taken from the machine.
struct KeyboardBench {
    explicit KeyboardBench(simulation::SimulatedPcConfig config = {})
        : machine(config), console(machine.pc()) {
        console.keyboard().startUp();
        console.screen().probeDisplay();
        console.clearScreen();
    }
    simulation::SimulatedPc machine;
    console::Console console;
};

simulation::SimulatedPcConfig layout(bool extended) {
    simulation::SimulatedPcConfig config;
    config.extendedKeyboard = extended;
    return config;
}

// --- The translation table ------------------------------------------------------------

struct KeyCase {
    const char* what;
    BiosKey key;
    bool extendedLayout;
    std::string expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.what << (c.extendedLayout ? " (extended layout)" : "");
}

class KeyTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, GivesTheTableResultAndTakesTheKey) {
    const KeyCase& c = GetParam();
    KeyboardBench bench(layout(c.extendedLayout));
    bench.machine.typeKey(0, c.key);
    EXPECT_EQ(bench.console.pollKey(), c.expected) << c.what;
    EXPECT_EQ(bench.machine.pc().keysWaiting(), 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyTranslation,
    ::testing::Values(
        KeyCase{"Esc", {0x1B, 0x01}, false, esc}, KeyCase{"Esc", {0x1B, 0x01}, true, esc},
        KeyCase{"Enter", {0x0D, 0x1C}, true, "\r"}, KeyCase{"Ctrl-C", {0x03, 0x2E}, true, "\x03"},
        KeyCase{"letter", {'a', 0x1E}, false, "a"},
        KeyCase{"Alt-keypad 255", {0xFF, 0x00}, true, "\xFF"},
        KeyCase{"character FEh", {0xFE, 0x00}, true, "\xFE"},
        KeyCase{"character FDh dropped", {0xFD, 0x00}, false, ""},
        KeyCase{"character FDh dropped", {0xFD, 0x00}, true, ""},
        // Extended keys: 0, then the scan code.
        KeyCase{"Up", {0x00, 0x48}, false, "\0\x48"s}, KeyCase{"F1", {0x00, 0x3B}, true, "\0\x3B"s},
        KeyCase{"F12", {0x00, 0x86}, true, "\0\x86"s},
        KeyCase{"Alt-F12", {0x00, 0x8C}, true, "\0\x8C"s},
        KeyCase{"Shift-F1", {0x00, 0x54}, true, "\0\x54"s},
        KeyCase{"Alt-Q", {0x00, 0x10}, true, "\0\x10"s},
        KeyCase{"Alt-M", {0x00, 0x32}, true, "\0\x32"s},
        KeyCase{"Alt-=", {0x00, 0x83}, true, "\0\x83"s},
        KeyCase{"Ctrl-PgUp", {0x00, 0x84}, true, "\0\x84"s},
        KeyCase{"Ctrl-PrtSc", {0x00, 0x72}, true, "\0\x72"s},
        KeyCase{"Shift-Tab", {0x00, 0x0F}, true, "\0\x0F"s},
        KeyCase{"Ctrl-2", {0x00, 0x03}, true, "\0\x03"s},
        KeyCase{"Del", {0x00, 0x53}, true, "\0\x53"s},
        // Extended keys the poll does not know are dropped.
        KeyCase{"Alt-Esc", {0x00, 0x01}, true, ""}, KeyCase{"keypad 5", {0x00, 0x4C}, true, ""},
        KeyCase{"Ctrl-Up", {0x00, 0x8D}, true, ""},
        KeyCase{"scan code FFh", {0x00, 0xFF}, true, ""},
        // E0h and F0h mark extended keys only on the extended layout.
        KeyCase{"grey Up", {0xE0, 0x48}, true, "\0\x48"s},
        KeyCase{"E0h on the old layout", {0xE0, 0x48}, false, "\xE0"},
        KeyCase{"F0h with Alt-Q's code", {0xF0, 0x10}, true, "\0\x10"s},
        KeyCase{"F0h on the old layout", {0xF0, 0x10}, false, "\xF0"},
        KeyCase{"E0h with an unknown code", {0xE0, 0x01}, true, ""},
        KeyCase{"Ctrl-Break", {0x00, 0x00}, true, ""}));

TEST(KeyPoll, EscMatchesTheIntrosTestAndAnExtendedKeyDoesNot) {
    KeyboardBench bench;
    bench.machine.typeKey(0, {0x1B, 0x01});
    bench.machine.typeKey(0, {0x00, 0x48});
    EXPECT_TRUE(bench.console.pollKey() == std::string(1, char(27)));
    const std::string up = bench.console.pollKey();
    EXPECT_EQ(up.size(), 2u);
    EXPECT_FALSE(up == std::string(1, char(27)));
}

TEST(KeyPoll, EmptyBufferGivesAnEmptyResultWithoutWaiting) {
    KeyboardBench bench;
    bench.machine.typeKey(5.0, {'x', 0x2D});  // typed later: the poll must not wait for it
    EXPECT_EQ(bench.console.pollKey(), "");
    EXPECT_EQ(bench.machine.now(), 0.0);
}

// Only the break key makes the poll look again; every other dropped key ends the poll.
TEST(KeyPoll, LooksPastBreakKeysWithinOnePollButNotPastOtherDroppedKeys) {
    KeyboardBench bench;
    for (const BiosKey key : {BiosKey{0, 0}, BiosKey{0, 0}, BiosKey{0x1B, 0x01},  // one poll
                              BiosKey{0xFD, 0}, BiosKey{'a', 0x1E},               // two polls
                              BiosKey{0, 0x01}, BiosKey{'b', 0x30}})              // two polls
        bench.machine.typeKey(0, key);
    EXPECT_EQ(bench.console.pollKey(), esc);
    EXPECT_EQ(bench.console.pollKey(), "");
    EXPECT_EQ(bench.console.pollKey(), "a");
    EXPECT_EQ(bench.console.pollKey(), "");
    EXPECT_EQ(bench.console.pollKey(), "b");
    EXPECT_EQ(bench.console.pollKey(), "");
}

TEST(KeyPoll, TakesTheLayoutOnceAtStartUp) {
    KeyboardBench bench(layout(true));
    bench.machine.pc().setExtendedKeyboard(false);  // the flags change after the start-up
    bench.machine.typeKey(0, {0xE0, 0x48});
    EXPECT_EQ(bench.console.pollKey(), "\0\x48"s);
}

// --- Keys typed while a stage runs --------------------------------------------------

TEST(KeyPoll, KeysTypedDuringAStageComeOutOfSuccessivePollsInOrder) {
    KeyboardBench bench;
    bench.machine.typeKey(0.5, {'q', 0x10});
    bench.machine.typeKey(1.2, {0x00, 0x48});
    bench.machine.typeKey(3.0, {0x1B, 0x01});
    intro::FramingSpinners(bench.console);
    ASSERT_GT(bench.machine.now(), 3.0);
    EXPECT_EQ(bench.console.pollKey(), "q");
    EXPECT_EQ(bench.console.pollKey(), "\0\x48"s);
    EXPECT_EQ(bench.console.pollKey(), esc);
    EXPECT_EQ(bench.console.pollKey(), "");
}

TEST(KeyPoll, KeysTypedIntoAFullBufferAreLost) {
    KeyboardBench bench;
    const int typed = 18;
    for (int i = 0; i < typed; ++i)
        bench.machine.typeKey(0.1 + 0.15 * i, {std::uint8_t('a' + i), 0});
    intro::FramingSpinners(bench.console);  // 3.6 s: all 18 are typed before any poll

    EXPECT_EQ(bench.machine.keysLost(), std::size_t(typed) - 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(bench.console.pollKey(), std::string(1, char('a' + i))) << "key " << i;
    EXPECT_EQ(bench.console.pollKey(), "");

    bench.machine.typeKey(bench.machine.now(), {'z', 0x2C});  // room again
    EXPECT_EQ(bench.console.pollKey(), "z");
}

// --- Redirected standard input --------------------------------------------------------

simulation::SimulatedPcConfig redirected(std::vector<std::uint8_t> input) {
    simulation::SimulatedPcConfig config;
    config.inputIsConsole = false;
    config.redirectedInput = std::move(input);
    return config;
}

TEST(RedirectedInput, EachPollReturnsTheNextByteAsItIsAndTheEndEndsTheProgram) {
    // FEh, which the console path never yields as a marker, comes back as itself too.
    const std::vector<std::uint8_t> input = {'a', 0x1B, 0x00, 0xFD, 0xFE, 0xE0, 0xFF};
    KeyboardBench bench(redirected(input));
    bench.console.keyboard().setInputIsConsole(false);
    bench.machine.typeKey(0, {'k', 0x25});  // the BIOS buffer is not read
    for (const std::uint8_t byte : input)
        EXPECT_EQ(bench.console.pollKey(), std::string(1, char(byte)));
    EXPECT_THROW(bench.console.pollKey(), fatal::ProgramEnd);
    EXPECT_EQ(bench.machine.pc().keysWaiting(), 1u);
}

std::vector<std::string> polled;
bool breakCheckingDuringRun = true;
bool ranPastTheEnd = false;

void pollUntilTheInputEnds(console::Console& console) {
    breakCheckingDuringRun = console.pc().extendedBreakChecking();
    for (int i = 0; i < 100; ++i)
        polled.push_back(console.pollKey());
    ranPastTheEnd = true;
}

TEST(RedirectedInput, ItsEndEndsTheRunWithExitCodeZeroAndRestoresBreakChecking) {
    polled.clear();
    ranPastTheEnd = false;
    simulation::SimulatedPc machine(redirected({'x', 0x1B, 0x0D}));
    EXPECT_EQ(frame::runProgram(machine.pc(), pollUntilTheInputEnds), 0);
    EXPECT_EQ(polled, (std::vector<std::string>{"x", esc, "\r"}));
    EXPECT_FALSE(ranPastTheEnd);
    EXPECT_FALSE(breakCheckingDuringRun);
    EXPECT_TRUE(machine.pc().extendedBreakChecking());
}

// --- Break checking: off for the run, put back on every end -------------------------------

void noteBreakChecking(console::Console& console) {
    breakCheckingDuringRun = console.pc().extendedBreakChecking();
}

void failAfterNotingBreakChecking(console::Console& console) {
    noteBreakChecking(console);
    console.moveCursor(0, 1);  // no row 0: a fatal error
}

struct EndCase {
    const char* what;
    frame::IntroEntry intro;
    bool breakCheckingAtStart;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.what;
}

class BreakChecking : public ::testing::TestWithParam<EndCase> {};

TEST_P(BreakChecking, IsOffDuringTheRunAndPutBackAtTheEnd) {
    const EndCase& c = GetParam();
    simulation::SimulatedPcConfig config;
    config.breakChecking = c.breakCheckingAtStart;
    config.outputIsConsole = false;  // a failure reports to the file and asks for no key
    simulation::SimulatedPc machine(config);
    breakCheckingDuringRun = true;
    frame::runProgram(machine.pc(), c.intro);
    EXPECT_FALSE(breakCheckingDuringRun) << c.what;
    EXPECT_EQ(machine.pc().extendedBreakChecking(), c.breakCheckingAtStart) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Ends, BreakChecking,
                         ::testing::Values(EndCase{"normal end, was on", noteBreakChecking, true},
                                           EndCase{"normal end, was off", noteBreakChecking, false},
                                           EndCase{"fatal error, was on",
                                                   failAfterNotingBreakChecking, true}));

}  // namespace
}  // namespace oxu
