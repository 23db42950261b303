#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <span>
#include <stdexcept>

#include "AllocationCount.h"
#include "ExactClock.h"
#include "IntroRunSupport.h"
#include "fatal/FatalError.h"
#include "intro/RosterMarquee.h"
#include "simulation/SimulatedFiles.h"

namespace oxu::intro {
namespace {

using namespace testing;
using platform::BiosKey;
using platform::DosTime;

// A frame shows for its pause of 0.15 s, as long as its mark and the clock's rounding
// make it (the runs here start at midnight).
void expectFramePause(const ShownFrame& frame) {
    EXPECT_EQ(hundredthsIn(frame.end - frame.start),
              pauseHundredths(hundredthsIn(frame.start), 0.15f));
}

// Row 21 as the spinners leave it, over the test picture: the bars at columns 3 and 77,
// blanks between them in colour 8, the faded title in colour 0, foreground 8, the cursor
// at the start of row 22.
struct MarqueeStage : ConsoleOnPc {
    explicit MarqueeStage(const simulation::SimulatedPcConfig& config = {}) : ConsoleOnPc(config) {
        drawRowAsSpinnersLeaveIt(*this);
        entryRow = rowCells(animationRow);
    }

    void typeAtStart(const std::vector<BiosKey>& keys) {
        for (const BiosKey key : keys)
            machine.typeKey(0, key);
    }

    std::vector<std::uint8_t> entryRow;
};

// Everything outside the window stays as the spinners left it.
void expectFrameSurroundings(const simulation::RowState& row,
                             const std::vector<std::uint8_t>& entry) {
    for (const int column : {1, 2, 3, 77, 78, 79, 80}) {
        EXPECT_EQ(row.glyph(column), entry[std::size_t(column - 1) * 2]) << "column " << column;
        EXPECT_EQ(row.attribute(column), entry[std::size_t(column - 1) * 2 + 1])
            << "column " << column;
    }
}

// A host that keeps nothing but a clock that each wait moves on to its time, and counts
// the heap allocations of the marquee's frames from the third wait on, until it types
// Esc at the wait `escAt`: what a frame costs the intro, the console and the PC.
class CountingHost final : public platform::PcHost {
  public:
    explicit CountingHost(int escAt) : escAt_(escAt) {}

    platform::Pc pc{platform::PcSetup{}, *this};
    std::size_t allocations = 0;
    int waits = 0;

  private:
    DosTime timeOfDay() override { return DosTime::fromHundredths(now_); }
    void idle(DosTime until) override {
        now_ += std::max(1, platform::hundredthsUntil(timeOfDay(), until));
        if (++waits == 3) count_.emplace();
        if (waits == escAt_ && count_) {
            allocations = count_->allocations();
            count_.reset();
        }
    }
    void takeTypedKeys() override {
        if (waits == escAt_) pc.pushKey(escKey);
    }
    void waitForKey() override { throw std::logic_error("the marquee waits for no key"); }
    void discardTypedKeys() override {}
    platform::FileSystem& files() override { return files_; }
    platform::DeviceInfo deviceInfo(platform::StdHandle) override { return {}; }
    platform::ReadResult readStandardInput(std::span<std::uint8_t>) override { return {}; }
    void writeStandardOutput(std::uint8_t) override {}
    void displayChanged(const platform::DisplayChange&) override {}

    int escAt_;
    std::int64_t now_ = 0;
    std::optional<oxu::test::AllocationCount> count_;
    simulation::SimulatedFiles files_{"C:\\OXU"};
};

TEST(RosterMarquee, AFrameAllocatesNothing) {
    CountingHost host(300);
    console::Console console(host.pc);
    frame::FrameState state;
    frame::startUp(console, state);
    console.clearScreen();
    RosterMarquee(console);
    EXPECT_EQ(host.waits, 300) << "Esc ended the marquee at once";
    EXPECT_EQ(host.allocations, 0u);
}

TEST(RosterMarquee, TextsAreTheGroupsOwnAndTheNumberIsFictional) {
    EXPECT_EQ(rosterText.size(), 249u);
    EXPECT_EQ(joiningText.size(), 71u);
    EXPECT_TRUE(std::regex_match(telephoneNumber, std::regex(R"(\(555\) 555-01[0-9]{2})")));
    EXPECT_EQ(rosterMessage.size(), 466u);
}

TEST(RosterMarquee, PassesShowTheWholeMessageWithTheColourPulse) {
    simulation::SimulatedPcConfig config;
    config.timeLimit = 66;  // a pass and a few frames of the next; nobody presses Esc
    MarqueeStage stage(config);
    EXPECT_THROW(RosterMarquee(stage.console), simulation::SimulationExhausted);

    const std::vector<ShownFrame> frames = shownFrames(stage.machine);
    ASSERT_GT(frames.size(), std::size_t(framesPerPass + 8));
    EXPECT_DOUBLE_EQ(frames[0].start, 0.0);
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const int n = int(i % framesPerPass) + 1;
        SCOPED_TRACE("frame " + std::to_string(n) + " of pass " +
                     std::to_string(i / framesPerPass + 1));
        EXPECT_EQ(frames[i].row.text(4, 76), marqueeFrame(n));
        for (int column = 4; column <= 76; ++column)
            ASSERT_EQ(frames[i].row.attribute(column), 0x01);
        expectFrameSurroundings(frames[i].row, stage.entryRow);
        EXPECT_EQ(frames[i].pulse, pulseCycle[std::size_t(n - 1) % 8]);
        expectFramePause(frames[i]);
    }

    // Landmarks of a pass: the roster enters at the right edge, the joining message
    // reaches the left edge at frame 323, the last digit leaves after frame 391.
    const auto window = [&](int n) { return frames[std::size_t(n - 1)].row.text(4, 76); };
    EXPECT_EQ(window(1), std::string(73, ' '));
    EXPECT_EQ(window(2), std::string(72, ' ') + "o");
    EXPECT_EQ(window(74), rosterText.substr(0, 73));
    EXPECT_EQ(window(323), joiningText + "  ");
    EXPECT_EQ(window(391), "7" + std::string(72, ' '));
    // Three blank frames at the change of pass, and the value 9 held for two of them.
    for (const int n : {392, 393, 394})
        EXPECT_EQ(window(n), std::string(73, ' '));
    EXPECT_EQ(frames[392].pulse, 9);
    EXPECT_EQ(frames[393].pulse, 9);
    // The title left in columns 32-48 goes with the first frame.
    EXPECT_EQ(frames[0].row.attribute(40), 0x01);

    const double pass = frames[framesPerPass].start - frames[0].start;
    EXPECT_GE(pass, framesPerPass * 0.15 - 1e-6);
    EXPECT_LE(pass, framesPerPass * 0.16 + 1e-6);
}

struct TypedAhead {
    const char* name;
    std::vector<BiosKey> keys;  // all waiting as the marquee starts
    int framesDrawn;
};
void PrintTo(const TypedAhead& t, std::ostream* os) {
    *os << t.name;
}

class KeysTypedAhead : public ::testing::TestWithParam<TypedAhead> {};

// Each poll takes one key; every key but Esc is dropped and costs a frame. A poll that
// meets the break key drops it and looks again at once.
TEST_P(KeysTypedAhead, EachKeyBeforeEscCostsOneFrame) {
    MarqueeStage stage;
    stage.typeAtStart(GetParam().keys);
    RosterMarquee(stage.console);

    const std::vector<ShownFrame> frames = shownFrames(stage.machine);
    const int drawn = GetParam().framesDrawn;
    ASSERT_EQ(int(frames.size()), drawn);
    EXPECT_EQ(stage.machine.pc().keysWaiting(), 0u);
    EXPECT_EQ(stage.console.screen().foreground(), 1);
    if (drawn == 0) {
        EXPECT_EQ(stage.rowCells(animationRow), stage.entryRow);
        EXPECT_EQ(stage.machine.pc().paletteRegister(1), 1);
        EXPECT_EQ(stage.console.screen().cursorRow(), 22);
        EXPECT_EQ(stage.console.screen().cursorColumn(), 1);
        EXPECT_DOUBLE_EQ(stage.machine.now(), 0.0);
        return;
    }
    EXPECT_EQ(rowText(stage.rowCells(animationRow), 4, 76), marqueeFrame(drawn));
    EXPECT_EQ(stage.machine.pc().paletteRegister(1), pulseCycle[std::size_t(drawn - 1)]);
    EXPECT_EQ(stage.console.screen().cursorRow(), 21);
    EXPECT_EQ(stage.console.screen().cursorColumn(), 77);
    // The stage returns from the poll right after the last frame's pause.
    EXPECT_DOUBLE_EQ(stage.machine.now(), frames.back().end);
}

INSTANTIATE_TEST_SUITE_P(
    RosterMarquee, KeysTypedAhead,
    ::testing::Values(
        TypedAhead{"EscAlone", {escKey}, 0},
        TypedAhead{"BreakKeyLookedPast", {breakKey, escKey}, 0},
        TypedAhead{"LetterCtrlCArrowBreak", {letterKey, ctrlCKey, upArrowKey, breakKey, escKey}, 3},
        TypedAhead{"ArrowWithZeroCharacter", {BiosKey{0x00, 0x48}, escKey}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RosterMarquee, EscDuringAFrameEndsTheStageAfterThatFramesPause) {
    MarqueeStage stage;
    const double typedAt = 1.0;
    stage.machine.typeKey(typedAt, escKey);
    RosterMarquee(stage.console);

    const std::vector<ShownFrame> frames = shownFrames(stage.machine);
    ASSERT_FALSE(frames.empty());
    const ShownFrame& last = frames.back();
    EXPECT_LT(last.start, typedAt);
    EXPECT_GE(last.end, typedAt);
    EXPECT_DOUBLE_EQ(stage.machine.now(), last.end);
    // The frame that was showing stays.
    EXPECT_EQ(rowText(stage.rowCells(animationRow), 4, 76), marqueeFrame(int(frames.size())));
}

TEST(RosterMarquee, WithoutPaletteRegistersTheFirstFrameFailsBeforeItIsWritten) {
    simulation::SimulatedPcConfig config;
    config.display.kind = platform::DisplayKind::Cga;
    MarqueeStage stage(config);
    try {
        RosterMarquee(stage.console);
        FAIL() << "the marquee returned";
    } catch (const fatal::FatalError& e) {
        EXPECT_EQ(e.number().value, 0x1005) << "Illegal function call";
    }
    EXPECT_EQ(stage.rowCells(animationRow), stage.entryRow);
    EXPECT_EQ(stage.console.screen().cursorRow(), 21);
    EXPECT_EQ(stage.console.screen().cursorColumn(), 4);
}

// The message needs 466 bytes of string space, claimed at the head of every pass.
TEST(RosterMarquee, BuildingTheMessageNeedsItsStringSpace) {
    for (const std::size_t room : {std::size_t(465), std::size_t(466)}) {
        SCOPED_TRACE("string space " + std::to_string(room));
        simulation::SimulatedPcConfig config;
        config.grantedMemory = frame::fixedMemoryNeed + room;
        MarqueeStage stage(config);
        stage.typeAtStart({letterKey, escKey});  // past the head poll, out after one frame
        if (room < 466) {
            try {
                RosterMarquee(stage.console);
                ADD_FAILURE() << "the marquee returned";
            } catch (const fatal::FatalError& e) {
                EXPECT_EQ(e.number().value, 0x100E) << "Out of string space";
            }
            EXPECT_TRUE(shownFrames(stage.machine).empty());
            EXPECT_EQ(stage.rowCells(animationRow), stage.entryRow);
        } else {
            RosterMarquee(stage.console);
            EXPECT_EQ(shownFrames(stage.machine).size(), 1u);
        }
    }
}

}  // namespace
}  // namespace oxu::intro
