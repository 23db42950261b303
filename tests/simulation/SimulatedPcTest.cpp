#include <gtest/gtest.h>

#include <cmath>

#include "simulation/SimulatedPc.h"

namespace oxu::simulation {
namespace {

std::int64_t hundredthsOf(const DosTime& t) {
    return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

constexpr std::int64_t hundredthsPerDay = 24LL * 60 * 60 * 100;

TEST(VirtualClock, TimerTicksGiveReadingsFiveOrSixHundredthsApart) {
    VirtualClock clock(ClockGrain::TimerTick, 0);
    std::int64_t previous = hundredthsOf(clock.timeOfDay());
    for (int tick = 1; tick <= 1000; ++tick) {
        clock.advance();
        const std::int64_t now = hundredthsOf(clock.timeOfDay());
        ASSERT_TRUE(now - previous == 5 || now - previous == 6) << tick;
        previous = now;
    }
    // 1000 ticks of 65536 / 1193182 s.
    EXPECT_NEAR(clock.elapsed(), 1000 * 65536.0 / 1193182.0, 1e-9);
    EXPECT_EQ(previous, std::int64_t(std::floor(clock.elapsed() * 100)));
}

TEST(VirtualClock, WrapsAtMidnight) {
    VirtualClock clock(ClockGrain::Hundredths, hundredthsPerDay - 2);
    clock.advance();
    EXPECT_EQ(hundredthsOf(clock.timeOfDay()), hundredthsPerDay - 1);
    clock.advance();
    EXPECT_EQ(hundredthsOf(clock.timeOfDay()), 0);
}

TEST(SimulatedPc, KeysArriveAtTheirTimeAndIdleBeyondTheLimitStops) {
    SimulatedPcConfig config;
    config.timeLimit = 1.0;
    SimulatedPc machine(config);
    machine.typeKey(0.5, {'k', 0x25});
    EXPECT_FALSE(machine.pc().peekKey(true));
    while (!machine.pc().peekKey(true))
        machine.advanceToNextReading();
    EXPECT_DOUBLE_EQ(machine.now(), 0.5);
    EXPECT_THROW(for (;;) machine.advanceToNextReading(), SimulationExhausted);
}

// A wait goes straight on to the reading it waits for, the keys typed meanwhile in the
// buffer; across midnight too, and on the timer tick to the first tick that reads it.
TEST(SimulatedPc, IdleGoesOnToTheFirstReadingAtOrPastItsTime) {
    SimulatedPcConfig config;
    config.timeLimit = 1.0;
    SimulatedPc machine(config);
    machine.typeKey(0.5, {'k', 0x25});
    machine.pc().idle(DosTime::fromHundredths(70));
    EXPECT_DOUBLE_EQ(machine.now(), 0.7);
    EXPECT_TRUE(machine.pc().peekKey(true));
    EXPECT_THROW(machine.pc().idle(DosTime::fromHundredths(150)), SimulationExhausted);

    SimulatedPcConfig tick;
    tick.clockGrain = ClockGrain::TimerTick;
    tick.startHundredths = hundredthsPerDay - 10;  // 23:59:59.90
    SimulatedPc late(tick);
    late.pc().idle(DosTime::fromHundredths(5));  // 00:00:00.05 the next day
    const std::int64_t reached = hundredthsOf(late.pc().timeOfDay());
    EXPECT_GE(reached, 5);
    EXPECT_LT(reached, 5 + 6) << "one tick on at most";
    const double ticks = late.now() * 1193182.0 / 65536.0;
    ASSERT_NEAR(ticks, std::round(ticks), 1e-6);
    SimulatedPc earlier(tick);
    for (long i = 1; i < std::lround(ticks); ++i)
        earlier.advanceToNextReading();
    const std::int64_t before = hundredthsOf(earlier.pc().timeOfDay());
    EXPECT_TRUE(before > hundredthsPerDay / 2 || before < 5) << "the tick before reads short";
}

TEST(SimulatedPc, RowHistoryGivesEveryStateWithItsSpan) {
    SimulatedPc machine;
    machine.pc().writeMemory({0xB800, 20 * 160}, std::vector<std::uint8_t>{'a', 7});
    for (int i = 0; i < 10; ++i)
        machine.advanceToNextReading();
    machine.pc().writeMemory({0xB800, 20 * 160}, std::vector<std::uint8_t>{'b', 7});
    machine.pc().writeMemory({0xB800, 20 * 160 + 2}, std::vector<std::uint8_t>{'c', 7});
    const auto history = machine.record().rowHistory(21);
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[1].text(1, 2), "a ");
    EXPECT_DOUBLE_EQ(history[1].duration(), 0.1);
    EXPECT_EQ(history[2].duration(), 0.0) << "a state replaced at the same instant";
    EXPECT_EQ(history[3].text(1, 2), "bc");
    EXPECT_TRUE(std::isinf(history[3].end));
}

}  // namespace
}  // namespace oxu::simulation
