#include <gtest/gtest.h>

#include <cmath>

#include "simulation/SimulatedPc.h"

namespace oxu::simulation {
namespace {

std::int64_t hundredthsOf(const DosTime& t) {
    return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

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
    VirtualClock clock(ClockGrain::Hundredths, VirtualClock::hundredthsPerDay - 2);
    clock.advance();
    EXPECT_EQ(hundredthsOf(clock.timeOfDay()), VirtualClock::hundredthsPerDay - 1);
    clock.advance();
    EXPECT_EQ(hundredthsOf(clock.timeOfDay()), 0);
}

TEST(SimulatedPc, KeysArriveAtTheirTimeAndIdleBeyondTheLimitStops) {
    SimulatedPcConfig config;
    config.timeLimit = 1.0;
    SimulatedPc pc(config);
    pc.typeKey(0.5, {'k', 0x25});
    EXPECT_FALSE(pc.peekKey(true));
    while (!pc.peekKey(true))
        pc.idle();
    EXPECT_DOUBLE_EQ(pc.now(), 0.5);
    EXPECT_THROW(for (;;) pc.idle(), SimulationExhausted);
}

TEST(SimulatedPc, RowHistoryGivesEveryStateWithItsSpan) {
    SimulatedPc pc;
    pc.writeMemory({0xB800, 20 * 160}, std::vector<std::uint8_t>{'a', 7});
    for (int i = 0; i < 10; ++i)
        pc.idle();
    pc.writeMemory({0xB800, 20 * 160}, std::vector<std::uint8_t>{'b', 7});
    pc.writeMemory({0xB800, 20 * 160 + 2}, std::vector<std::uint8_t>{'c', 7});
    const auto history = pc.record().rowHistory(21);
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[1].text(1, 2), "a ");
    EXPECT_DOUBLE_EQ(history[1].duration(), 0.1);
    EXPECT_EQ(history[2].duration(), 0.0) << "a state replaced at the same instant";
    EXPECT_EQ(history[3].text(1, 2), "bc");
    EXPECT_TRUE(std::isinf(history[3].end));
}

}  // namespace
}  // namespace oxu::simulation
