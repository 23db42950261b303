#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "console/Clock.h"
#include "simulation/SimulatedPc.h"

namespace oxu {
namespace {

using simulation::ClockGrain;

constexpr double tickSeconds = 65536.0 / 1193182.0;

simulation::SimulatedPcConfig clockAt(std::int64_t startHundredths, ClockGrain grain) {
    simulation::SimulatedPcConfig config;
    config.clockGrain = grain;
    config.startHundredths = startHundredths;
    config.timeLimit = 10;  // a pause that never ends stops the test instead of hanging it
    return config;
}

std::int64_t hundredthsOf(int h, int m, int s, int cs) {
    return ((std::int64_t(h) * 60 + m) * 60 + s) * 100 + cs;
}

// --- readClock ------------------------------------------------------------------------

struct ReadingCase {
    int hours, minutes, seconds, hundredths;
    float expected;  // the single-precision value nearest to the reading, worked out by hand
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.hours << ':' << c.minutes << ':' << c.seconds << '.' << c.hundredths;
}

class ReadClock : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadClock, GivesTheNearestSinglePrecisionValue) {
    const ReadingCase& c = GetParam();
    simulation::SimulatedPc machine(
        clockAt(hundredthsOf(c.hours, c.minutes, c.seconds, c.hundredths), ClockGrain::Hundredths));
    console::Clock clock(machine.pc());
    EXPECT_EQ(clock.readClock(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, ReadClock,
    ::testing::Values(ReadingCase{0, 0, 0, 0, 0.0f},
                      ReadingCase{0, 1, 0, 25, 60.25f},  // exact in binary
                      ReadingCase{0, 1, 40, 10, 100.0999984741211f},
                      // 09:06:08 = 32768 s: from here on a step of 1/256 s
                      ReadingCase{9, 6, 8, 0, 32768.0f},
                      ReadingCase{9, 6, 8, 1, 32768.01171875f},  // 8388610.56 / 256 rounds up
                      // 18:12:16 = 65536 s: from here on a step of 1/128 s
                      ReadingCase{18, 12, 16, 1, 65536.0078125f},  // 8388609.28 / 128 rounds down
                      ReadingCase{23, 59, 59, 99, 86399.9921875f}));

TEST(ReadClockTenth, IsTheSinglePrecisionValueNearestToATenthNotATenthItself) {
    simulation::SimulatedPc machine(clockAt(10, ClockGrain::Hundredths));
    console::Clock clock(machine.pc());
    const float reading = clock.readClock();
    EXPECT_EQ(reading, 0.1f);
    EXPECT_EQ(double(reading), 0.100000001490116119384765625);
    EXPECT_NE(double(reading), 0.1);
}

// --- pause on the exact clock ---------------------------------------------------------

struct PauseCase {
    const char* what;
    std::int64_t startHundredths;
    float seconds;
    std::int64_t expectedHundredths;  // how long the pause runs on the exact clock
};

void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.what;
}

// Notes the time of day each wait was told to sleep until.
class WaitWatchingPc : public simulation::SimulatedPc {
  public:
    using SimulatedPc::SimulatedPc;
    void idle(platform::DosTime until) override {
        waits.push_back(until);
        SimulatedPc::idle(until);
    }
    std::vector<platform::DosTime> waits;
};

class PauseOnExactClock : public ::testing::TestWithParam<PauseCase> {};

// The pause ends where the comparison first passes, and it tells the machine that
// reading beforehand: one wait, until exactly that hundredth.
TEST_P(PauseOnExactClock, EndsOnTheFirstReadingThatReachesMarkPlusDuration) {
    const PauseCase& c = GetParam();
    WaitWatchingPc machine(clockAt(c.startHundredths, ClockGrain::Hundredths));
    console::Clock clock(machine.pc());
    clock.pause(c.seconds);
    EXPECT_NEAR(machine.now(), double(c.expectedHundredths) / 100.0, 1e-9) << c.what;
    const auto end = platform::DosTime::fromHundredths(c.startHundredths + c.expectedHundredths);
    EXPECT_EQ(machine.waits, std::vector<platform::DosTime>{end}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PauseOnExactClock,
    ::testing::Values(
        // The reading 0.10 s rounds to 0.1f, exactly mark + d: the pause ends there.
        PauseCase{"mark 0, reading equal to mark + 0.1", 0, 0.1f, 10},
        PauseCase{"mark 0, reading equal to mark + 0.15", 0, 0.15f, 15},
        PauseCase{"mark 60.25, exact sum 61.25", 6025, 1.0f, 100},
        PauseCase{"mark 60.25, exact sum 61.75", 6025, 1.5f, 150},
        // 100.10 rounds to 100.0999985, short of 100.1000000015: one more hundredth.
        PauseCase{"mark 100.00, 100.10 falls short", 10000, 0.1f, 11},
        // 32768.15 rounds to 32768.1484375 on the 1/256 grid, short of the end.
        PauseCase{"mark 32768, 1/256 grid", 3276800, 0.15f, 16},
        // 65536.10 rounds up to 65536.1015625 on the 1/128 grid and reaches the end.
        PauseCase{"mark 65536, 1/128 grid rounds up", 6553600, 0.1f, 10},
        PauseCase{"mark 65536, 1/128 grid rounds down", 6553600, 0.15f, 16},
        // Across midnight: the mark 86399.953125, the end 86400.0531...; after the wrap
        // 0.05 s reads 86400.0500000007, 0.06 s reads 86400.0599999987.
        PauseCase{"midnight, mark 23:59:59.95", hundredthsOf(23, 59, 59, 95), 0.1f, 11},
        PauseCase{"midnight, mark on the last hundredth", hundredthsOf(23, 59, 59, 99), 0.15f, 16},
        PauseCase{"midnight, a long pause across it", hundredthsOf(23, 59, 59, 0), 1.5f, 150}));

TEST(PauseEnd, APauseOfADayOrMoreHasNoReadingThatEndsIt) {
    const auto mark = platform::DosTime::fromHundredths(hundredthsOf(12, 0, 0, 0));
    EXPECT_FALSE(console::firstReadingReaching(43200.0 + 86400.0, mark));
    EXPECT_EQ(console::firstReadingReaching(43200.0 + 86399.0, mark),
              platform::DosTime::fromHundredths(hundredthsOf(11, 59, 59, 0)));
}

TEST(PauseMark, EachPauseMarksTheClockAfresh) {
    simulation::SimulatedPc machine(clockAt(10000, ClockGrain::Hundredths));
    console::Clock clock(machine.pc());
    clock.pause(0.1f);  // 100.00 to 100.11
    // Marked at 100.11 (100.1100006): 100.21 reads 100.2099991, short of 100.2100006, so
    // the second pause runs to 100.22. With the old mark it would have ended at once.
    clock.pause(0.1f);
    EXPECT_NEAR(machine.now(), 0.22, 1e-9);
}

// --- pause on the timer tick ----------------------------------------------------------

struct TickCase {
    std::int64_t startHundredths;
    float seconds;
};

void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.seconds << " s from " << c.startHundredths << " hundredths";
}

class PauseOnTimerTick : public ::testing::TestWithParam<TickCase> {};

// The pause runs whole ticks, up to the first tick whose reading reaches mark + d: the
// tick before it still reads short.
TEST_P(PauseOnTimerTick, RunsWholeTicksUpToTheFirstReadingThatReachesTheEnd) {
    const TickCase& c = GetParam();
    const simulation::SimulatedPcConfig config = clockAt(c.startHundredths, ClockGrain::TimerTick);
    WaitWatchingPc machine(config);
    console::Clock clock(machine.pc());
    const double end = double(clock.readClock()) + double(c.seconds);
    clock.pause(c.seconds);
    EXPECT_EQ(machine.waits.size(), 1u) << "the tick that reads the wait's end ends the pause";

    const double ticks = machine.now() / tickSeconds;
    const long wholeTicks = std::lround(ticks);
    ASSERT_NEAR(ticks, double(wholeTicks), 1e-6);
    // Readings lag the true time by under a hundredth and round by at most 1/256 s, so the
    // pause never falls short and overshoots by under a tick and a hundredth: at 100.00 s a
    // 0.1 s pause reads 100.05, 100.10 (short) and ends on the third tick, 0.165 s.
    const double rounding = 1.0 / 256;
    EXPECT_GE(machine.now(), double(c.seconds) - rounding);
    EXPECT_LT(machine.now(), double(c.seconds) + tickSeconds + 0.01 + rounding);

    double reached = clock.readClock();
    if (reached < end - 86400.0 / 2) reached += 86400.0;
    EXPECT_LE(end, reached);

    simulation::SimulatedPc earlier(config);
    for (long i = 1; i < wholeTicks; ++i)
        earlier.advanceToNextReading();
    double shortReading = console::Clock(earlier.pc()).readClock();
    if (shortReading < end - 86400.0 / 2) shortReading += 86400.0;
    EXPECT_LT(shortReading, end);
}

INSTANTIATE_TEST_SUITE_P(Ticks, PauseOnTimerTick,
                         ::testing::Values(TickCase{0, 0.1f}, TickCase{0, 0.15f},
                                           TickCase{935, 1.0f}, TickCase{935, 1.5f},
                                           TickCase{10000, 0.1f}, TickCase{3276800, 0.15f},
                                           TickCase{6553600, 0.1f},
                                           TickCase{hundredthsOf(23, 59, 59, 95), 0.1f},
                                           TickCase{hundredthsOf(23, 59, 59, 0), 1.5f}));

}  // namespace
}  // namespace oxu
