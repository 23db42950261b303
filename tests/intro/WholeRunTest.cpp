// The intro from its first step to its last on the simulated PC, under a few scripted
// key sequences: what each stage hands to the next, what row 21 and palette register 1
// go through, how long each stage takes on the exact clock, and how the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "ExactClock.h"
#include "IntroRunSupport.h"
#include "TitleFrames.h"
#include "fatal/FatalError.h"
#include "frame/Program.h"
#include "intro/ClosingSweep.h"
#include "intro/FramingSpinners.h"
#include "intro/IntroSequence.h"
#include "intro/PictureAndTitle.h"
#include "intro/RosterMarquee.h"

namespace oxu::intro {
namespace {

using namespace testing;
using platform::BiosKey;

const std::array<std::uint8_t, 16> vgaDefaultPalette{0,  1,  2,  3,  4,  5,  20, 7,
                                                     56, 57, 58, 59, 60, 61, 62, 63};

// --- Looking at every hand-over ---------------------------------------------------------

struct HandOver {
    double time = 0;
    std::vector<std::uint8_t> cells;  // the whole screen
    int foreground = 0;
    int cursorRow = 0;
    int cursorColumn = 0;
    std::array<std::uint8_t, 16> palette{};

    std::vector<std::uint8_t> row(int r) const {
        return {cells.begin() + (r - 1) * 160, cells.begin() + r * 160};
    }
};

simulation::SimulatedPc* observedPc = nullptr;
std::vector<HandOver>* handOvers = nullptr;

void noteHandOver(console::Console& console) {
    HandOver h;
    h.time = observedPc->now();
    const auto cells = observedPc->pc().shownCells();
    h.cells.assign(cells.begin(), cells.end());
    h.foreground = console.screen().foreground();
    h.cursorRow = console.screen().cursorRow();
    h.cursorColumn = console.screen().cursorColumn();
    for (std::uint8_t r = 0; r < 16; ++r)
        h.palette[r] = observedPc->pc().paletteRegister(r);
    handOvers->push_back(std::move(h));
}

// The driver's steps, with a look at the screen after each; ObservedRunMatchesTheDriver
// shows that it runs exactly as IntroSequence does.
[[noreturn]] void observedIntro(console::Console& console) {
    console.clearScreen();
    noteHandOver(console);
    PictureAndTitle(console);
    noteHandOver(console);
    FramingSpinners(console);
    noteHandOver(console);
    RosterMarquee(console);
    noteHandOver(console);
    ClosingSweep(console);
    noteHandOver(console);
    fatal::endProgram();
}

// --- Scenarios --------------------------------------------------------------------------

// A key typed at a virtual time, or in the middle of a marquee frame (counted from 1
// over all passes) as a run without keys shows it.
struct TimedKey {
    double atSeconds = -1;
    int duringFrame = 0;
    BiosKey key;
};

enum class Ending : std::uint8_t {
    Credits,   // Esc, the closing sweep, the credits, the program's end
    InputEnd,  // redirected standard input ran out at a poll of the marquee
};

struct Scenario {
    const char* name;
    std::vector<TimedKey> keys;
    std::optional<std::vector<std::uint8_t>> redirectedInput;
    int framesDrawn;
    Ending ending = Ending::Credits;
};
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

simulation::SimulatedPcConfig exactClockConfig() {
    simulation::SimulatedPcConfig config;
    config.clockGrain = simulation::ClockGrain::Hundredths;
    config.timeLimit = 200;
    return config;
}

// The frames of a run in which nobody presses Esc, up to a few frames into the second
// pass; keys scripted "during frame n" go halfway into that frame.
const std::vector<ShownFrame>& framesWithoutKeys() {
    static const std::vector<ShownFrame> frames = [] {
        simulation::SimulatedPcConfig config = exactClockConfig();
        config.timeLimit = 9.74 + 3.96 + (framesPerPass + 10) * 0.16;
        simulation::SimulatedPc machine(config);
        machine.addFile(pictureFile, testPicture());
        EXPECT_THROW(frame::runProgram(machine.pc(), &IntroSequence),
                     simulation::SimulationExhausted);
        return shownFrames(machine);
    }();
    return frames;
}

double midFrame(int n) {
    const ShownFrame& f = framesWithoutKeys().at(std::size_t(n - 1));
    return (f.start + f.end) / 2;
}

struct IntroRun {
    explicit IntroRun(const Scenario& scenario, frame::IntroEntry intro = &observedIntro)
        : machine(configFor(scenario)) {
        machine.addFile(pictureFile, testPicture());
        for (const TimedKey& k : scenario.keys) {
            const double at = k.duringFrame == 0 ? k.atSeconds : midFrame(k.duringFrame);
            machine.typeKey(at, k.key);
        }
        observedPc = &machine;
        handOvers = &seen;
        exitCode = frame::runProgram(machine.pc(), intro);
        handOvers = nullptr;
        observedPc = nullptr;
        frames = shownFrames(machine);
    }

    static simulation::SimulatedPcConfig configFor(const Scenario& scenario) {
        simulation::SimulatedPcConfig config = exactClockConfig();
        if (scenario.redirectedInput) {
            config.inputIsConsole = false;
            config.redirectedInput = *scenario.redirectedInput;
        }
        return config;
    }

    simulation::SimulatedPc machine;
    std::vector<HandOver> seen;
    int exitCode = -1;
    std::vector<ShownFrame> frames;
};

// Each pause runs its length or one hundredth more: it ends at the first hundredth whose
// single-precision reading reaches the mark plus the duration, and rounding the readings
// can leave the reading at the exact end a hair short. So a stage of p pauses with a
// nominal length L lasts from L to L + p hundredths on the exact clock.
void expectStageLength(double seconds, double nominal, int pauses) {
    EXPECT_GE(seconds, nominal - 1e-6);
    EXPECT_LE(seconds, nominal + pauses * 0.01 + 1e-6);
}

void expectCell(const std::vector<std::uint8_t>& row, int column, std::uint8_t glyph,
                std::uint8_t attribute) {
    EXPECT_EQ(row[std::size_t(column - 1) * 2], glyph) << "column " << column;
    EXPECT_EQ(row[std::size_t(column - 1) * 2 + 1], attribute) << "column " << column;
}

void expectLikePicture(const std::vector<std::uint8_t>& row, int first, int last) {
    const std::vector<std::uint8_t> picture = pictureRow(animationRow);
    for (int column = first; column <= last; ++column)
        expectCell(row, column, picture[std::size_t(column - 1) * 2],
                   picture[std::size_t(column - 1) * 2 + 1]);
}

void expectTitleFaded(const std::vector<std::uint8_t>& row) {
    const std::string title = "an oxu production";
    for (int column = 32; column <= 48; ++column)
        expectCell(row, column, std::uint8_t(title[std::size_t(column - 32)]), 0x00);
}

void expectClearScreenHandOver(const HandOver& h) {
    SCOPED_TRACE("clearScreen to PictureAndTitle");
    EXPECT_DOUBLE_EQ(h.time, 0.0);
    for (std::size_t i = 0; i < h.cells.size(); i += 2) {
        ASSERT_EQ(h.cells[i], ' ');
        ASSERT_EQ(h.cells[i + 1], 0x07);
    }
    EXPECT_EQ(h.foreground, 7);
    EXPECT_EQ(h.cursorRow, 1);
    EXPECT_EQ(h.cursorColumn, 1);
    EXPECT_EQ(h.palette, vgaDefaultPalette);
}

void expectTitleHandOver(const HandOver& before, const HandOver& h) {
    SCOPED_TRACE("PictureAndTitle to FramingSpinners");
    const auto row = h.row(animationRow);
    expectLikePicture(row, 1, 31);
    expectTitleFaded(row);
    expectLikePicture(row, 49, 80);
    EXPECT_EQ(h.row(1), pictureRow(1));
    EXPECT_EQ(h.foreground, 0);
    EXPECT_EQ(h.cursorRow, 22);
    EXPECT_EQ(h.cursorColumn, 1);
    EXPECT_EQ(h.palette, vgaDefaultPalette);
    // Picture hold 0.1 s, slide-in and hold 3.9 s, scroll and hold 4.05 s, fade 1.3 s.
    expectStageLength(h.time - before.time, 9.35, 39);
}

void expectSpinnersHandOver(const HandOver& before, const HandOver& h) {
    SCOPED_TRACE("FramingSpinners to RosterMarquee");
    const auto row = h.row(animationRow);
    expectLikePicture(row, 1, 2);
    expectCell(row, 3, barGlyph, 0x08);
    for (int column = 4; column <= 31; ++column)
        expectCell(row, column, ' ', 0x08);
    expectTitleFaded(row);
    for (int column = 49; column <= 76; ++column)
        expectCell(row, column, ' ', 0x08);
    expectCell(row, 77, barGlyph, 0x08);
    expectLikePicture(row, 78, 80);
    EXPECT_EQ(h.foreground, 8);
    EXPECT_EQ(h.cursorRow, 22);
    EXPECT_EQ(h.cursorColumn, 1);
    EXPECT_EQ(h.palette, vgaDefaultPalette);
    expectStageLength(h.time - before.time, 3.6, 36);
}

// Every frame the marquee drew: its text, colour, pulse value and pause; a pass of 393.
void expectMarqueeFrames(const IntroRun& run, const HandOver& spinners, int drawn) {
    SCOPED_TRACE("marquee frames");
    ASSERT_EQ(int(run.frames.size()), drawn);
    if (drawn == 0) return;
    EXPECT_DOUBLE_EQ(run.frames.front().start, spinners.time);
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const int n = int(i % framesPerPass) + 1;
        SCOPED_TRACE("frame " + std::to_string(n) + " of pass " +
                     std::to_string(i / framesPerPass + 1));
        const ShownFrame& f = run.frames[i];
        EXPECT_EQ(f.row.text(4, 76), marqueeFrame(n));
        for (int column = 4; column <= 76; ++column)
            ASSERT_EQ(f.row.attribute(column), 0x01);
        EXPECT_EQ(f.row.glyph(3), barGlyph);
        EXPECT_EQ(f.row.glyph(77), barGlyph);
        EXPECT_EQ(f.pulse, pulseCycle[std::size_t(n - 1) % 8]);
        EXPECT_EQ(hundredthsIn(f.end - f.start), pauseHundredths(hundredthsIn(f.start), 0.15f));
    }
    if (drawn > framesPerPass)
        expectStageLength(run.frames[framesPerPass].start - run.frames[0].start,
                          framesPerPass * 0.15, framesPerPass);
}

void expectMarqueeHandOver(const HandOver& spinners, const HandOver& h, const IntroRun& run) {
    SCOPED_TRACE("RosterMarquee to ClosingSweep");
    EXPECT_EQ(h.foreground, 1);
    if (run.frames.empty()) {
        // Esc was the first key waiting: nothing changed but the foreground.
        EXPECT_EQ(h.cells, spinners.cells);
        EXPECT_EQ(h.cursorRow, 22);
        EXPECT_EQ(h.cursorColumn, 1);
        EXPECT_EQ(h.palette, vgaDefaultPalette);
        EXPECT_DOUBLE_EQ(h.time, spinners.time);
        return;
    }
    const ShownFrame& last = run.frames.back();
    const auto row = h.row(animationRow);
    const auto before = spinners.row(animationRow);
    EXPECT_EQ(rowText(row, 4, 76), marqueeFrame(int((run.frames.size() - 1) % framesPerPass) + 1));
    for (int column = 4; column <= 76; ++column)
        EXPECT_EQ(row[std::size_t(column - 1) * 2 + 1], 0x01);
    for (const int column : {1, 2, 3, 77, 78, 79, 80})
        expectCell(row, column, before[std::size_t(column - 1) * 2],
                   before[std::size_t(column - 1) * 2 + 1]);
    EXPECT_EQ(h.cursorRow, 21);
    EXPECT_EQ(h.cursorColumn, 77);
    EXPECT_EQ(h.palette[1], last.pulse);
    // The poll that took Esc came right after the last frame's pause.
    EXPECT_DOUBLE_EQ(h.time, last.end);
}

void expectSweepHandOver(const HandOver& marquee, const HandOver& h, const IntroRun& run) {
    SCOPED_TRACE("ClosingSweep to endProgram");
    const std::string credits[] = {"artwork by fen mirow [oxu]", "coded by ombrelux [oxu]"};
    for (int r = 1; r <= 25; ++r) {
        const auto row = h.row(r);
        const std::string credit = r <= 2 ? credits[r - 1] : "";
        for (int column = 1; column <= 80; ++column) {
            const bool inCredit = column <= int(credit.size());
            ASSERT_EQ(row[std::size_t(column - 1) * 2],
                      inCredit ? std::uint8_t(credit[std::size_t(column - 1)]) : ' ')
                << r << "," << column;
            ASSERT_EQ(row[std::size_t(column - 1) * 2 + 1], inCredit ? 0x07 : 0x00)
                << r << "," << column;
        }
    }
    EXPECT_EQ(h.foreground, 7);
    EXPECT_EQ(h.cursorRow, 3);
    EXPECT_EQ(h.cursorColumn, 1);
    EXPECT_EQ(h.palette, marquee.palette);
    // Flashes, unwinding, sweep and the last hold: 45 pauses.
    expectStageLength(h.time - marquee.time, 5.45, 45);

    // Right before the clear only spaces stand from column 3 to 78.
    const auto history = run.machine.record().rowHistory(animationRow);
    const simulation::RowState& lastBlank = stateAt(history, h.time - 0.5);
    for (int column = 3; column <= 78; ++column) {
        EXPECT_EQ(lastBlank.glyph(column), ' ') << column;
        EXPECT_EQ(lastBlank.attribute(column), column == 40 ? 0x00 : 0x08) << column;
    }
}

void expectDisplayPutBack(const IntroRun& run, const std::vector<std::uint8_t>& lastCells) {
    SCOPED_TRACE("after the program's end");
    for (std::uint8_t r = 0; r < 16; ++r)
        EXPECT_EQ(run.machine.pc().paletteRegister(r), vgaDefaultPalette[r]);
    const auto cells = run.machine.pc().shownCells();
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), lastCells.begin(), lastCells.end()));
    EXPECT_TRUE(run.machine.pc().cursorShape().visible());
    EXPECT_EQ(run.machine.pc().cursorShape(), (platform::CursorShape{6, 7}));
    EXPECT_EQ(run.machine.keyPromptWaits(), 0);
    EXPECT_EQ(run.machine.openFiles(), 0u);
}

class WholeRun : public ::testing::TestWithParam<Scenario> {};

TEST_P(WholeRun, RunsFromFirstStepToLast) {
    const Scenario& scenario = GetParam();
    const IntroRun run(scenario);
    EXPECT_EQ(run.exitCode, exitcode::success);

    const std::size_t expectedHandOvers = scenario.ending == Ending::Credits ? 5 : 3;
    ASSERT_EQ(run.seen.size(), expectedHandOvers);
    expectClearScreenHandOver(run.seen[0]);
    expectTitleHandOver(run.seen[0], run.seen[1]);
    expectSpinnersHandOver(run.seen[1], run.seen[2]);
    expectMarqueeFrames(run, run.seen[2], scenario.framesDrawn);

    if (scenario.ending == Ending::InputEnd) {
        // The program ended inside the marquee: no sweep, no credits, the last frame left.
        std::vector<std::uint8_t> expectedRow = run.seen[2].row(animationRow);
        if (!run.frames.empty()) {
            const std::string last = marqueeFrame(int(run.frames.size()));
            for (int column = 4; column <= 76; ++column) {
                expectedRow[std::size_t(column - 1) * 2] =
                    std::uint8_t(last[std::size_t(column - 4)]);
                expectedRow[std::size_t(column - 1) * 2 + 1] = 0x01;
            }
        }
        std::vector<std::uint8_t> expectedScreen = run.seen[2].cells;
        std::copy(expectedRow.begin(), expectedRow.end(),
                  expectedScreen.begin() + (animationRow - 1) * 160);
        expectDisplayPutBack(run, expectedScreen);
        return;
    }

    expectMarqueeHandOver(run.seen[2], run.seen[3], run);
    expectSweepHandOver(run.seen[3], run.seen[4], run);
    expectDisplayPutBack(run, run.seen[4].cells);
    // DOS goes on at row 3, column 1.
    EXPECT_EQ(run.machine.pc().hardwareCursor(), (platform::BiosPosition{2, 0}));
}

std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

INSTANTIATE_TEST_SUITE_P(
    Intro, WholeRun,
    ::testing::Values(
        // Typed during the title and still waiting: the first head poll takes it.
        Scenario{"EscWaitingBeforeTheMarquee", {{5.0, 0, escKey}}, {}, 0},
        Scenario{"EscDuringTheFirstPass", {{-1, 100, escKey}}, {}, 100},
        // The poll after the last frame of the pass takes the letter, the next pass's
        // head poll the Esc: no frame of the second pass is drawn, register 1 stays 9.
        Scenario{"EscAtAChangeOfPass", {{-1, 393, letterKey}, {-1, 393, escKey}}, {}, 393},
        Scenario{"EscEarlyInTheSecondPass", {{-1, 396, escKey}}, {}, 396},
        // Each key but the break key costs a poll: head poll, frame 1, frame 2; the
        // poll after frame 3 drops the break key and finds Esc behind it.
        Scenario{"KeysTypedAheadOfEsc",
                 {{2.0, 0, letterKey},
                  {2.0, 0, ctrlCKey},
                  {2.0, 0, upArrowKey},
                  {2.0, 0, breakKey},
                  {2.0, 0, escKey}},
                 {},
                 3},
        // Each poll reads one byte; what follows Esc is never read.
        Scenario{"InputFromAFile", {}, bytes("q\x03\x1bmore"), 2},
        Scenario{"InputFromAFileWithoutEsc", {}, bytes("ab"), 2, Ending::InputEnd},
        Scenario{"InputFromAnEmptyFile", {}, bytes(""), 0, Ending::InputEnd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WholeRunDriver, ObservedRunMatchesTheDriver) {
    const Scenario scenario{"KeysTypedAhead", {{2.0, 0, letterKey}, {2.0, 0, escKey}}, {}, 1};
    const IntroRun observed(scenario, &observedIntro);
    const IntroRun driver(scenario, &IntroSequence);
    EXPECT_EQ(driver.exitCode, observed.exitCode);
    const auto rowsOf = [](const IntroRun& r) {
        std::vector<std::pair<double, std::vector<std::uint8_t>>> rows;
        for (int row = 1; row <= 25; ++row)
            for (const auto& s : r.machine.record().rowHistory(row))
                rows.emplace_back(s.start, s.cells);
        return rows;
    };
    EXPECT_EQ(rowsOf(driver), rowsOf(observed));
    const auto palette = [](const IntroRun& r) {
        std::vector<std::pair<double, int>> values;
        for (const auto& p : r.machine.record().paletteHistory(1))
            values.emplace_back(p.time, p.value);
        return values;
    };
    EXPECT_EQ(palette(driver), palette(observed));
    EXPECT_EQ(driver.machine.now(), observed.machine.now());
}

// On a display without palette registers the first marquee frame fails: the report on
// row 22 below the cursor at row 21, column 4, and the key prompt on row 24.
TEST(WholeRunFailure, WithoutPaletteRegistersTheRunEndsAtTheFirstMarqueeFrame) {
    simulation::SimulatedPcConfig config = exactClockConfig();
    config.display.kind = platform::DisplayKind::Cga;
    simulation::SimulatedPc machine(config);
    machine.addFile(pictureFile, testPicture());
    machine.typeKey(30.0, letterKey);  // answers the prompt, after the failure
    EXPECT_EQ(frame::runProgram(machine.pc(), &IntroSequence), exitcode::failure);

    const auto cells = machine.pc().shownCells();
    const auto rowString = [&](int row) {
        std::string s;
        for (int c = 0; c < 80; ++c)
            s += char(cells[std::size_t((row - 1) * 160 + c * 2)]);
        return s;
    };
    EXPECT_EQ(rowString(22).rfind("Illegal function call in module OXUINTRO at address ", 0), 0u)
        << rowString(22);
    EXPECT_EQ(rowString(24).rfind("Hit any key to return to system", 0), 0u) << rowString(24);
    EXPECT_EQ(machine.keyPromptWaits(), 1);
    // No frame: row 21 as the spinners left it.
    EXPECT_EQ(rowString(21).substr(2, 75),
              "\xB3" + std::string(28, ' ') + "an oxu production" + std::string(28, ' ') + "\xB3");
    // The report came right after the spinners' last pause.
    const auto history = machine.record().rowHistory(22);
    const auto report = std::find_if(history.begin(), history.end(), [](const auto& s) {
        return s.text(1, 21) == "Illegal function call";
    });
    ASSERT_NE(report, history.end());
    expectStageLength(report->start, 9.35 + 3.6, 39 + 36);
}

// With standard output redirected every written text goes there, line ends as CR LF:
// the title frames and fade, the spinner steps, the marquee frames, the sweep, the credits.
TEST(WholeRunOutput, RedirectedOutputGetsEveryTextTheIntroWrites) {
    simulation::SimulatedPcConfig config = exactClockConfig();
    config.outputIsConsole = false;
    simulation::SimulatedPc machine(config);
    machine.addFile(pictureFile, testPicture());
    for (const BiosKey key : {letterKey, letterKey, escKey})
        machine.typeKey(1.0, key);
    EXPECT_EQ(frame::runProgram(machine.pc(), &IntroSequence), exitcode::success);

    std::string expected;
    const auto line = [&](std::string_view text) {
        expected += text;
        expected += "\r\n";
    };
    for (const TitleFrame& frame : titleFrames)
        line(frame.text);
    for (int fade = 0; fade < 3; ++fade)
        line("an oxu production");
    for (int turn = 0; turn < 9; ++turn) {
        for (const auto& [left, right] :
             {std::pair{"\\ ", " /"}, {"- ", " -"}, {"/ ", " \\"}, {"\xB3 ", " \xB3"}}) {
            line(left);
            line(right);
        }
    }
    expected += marqueeFrame(1) + marqueeFrame(2);
    for (int flash = 0; flash < 4; ++flash) {
        line("\xB3");
        line("\xB3");
    }
    line("/");
    line("\\");
    line("-");
    line("-");
    for (int step = 0; step < 38; ++step) {
        line(" -");
        line("- ");
    }
    line(" ");
    line("artwork by fen mirow [oxu]");
    line("coded by ombrelux [oxu]");

    const std::vector<std::uint8_t>& written = machine.standardOutput();
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
    // The screen still gets the picture, the clears and the palette; no text lands on it.
    EXPECT_EQ(machine.record().eventsOf(platform::DisplayChangeKind::Palette).size(), 2u);
}

}  // namespace
}  // namespace oxu::intro
