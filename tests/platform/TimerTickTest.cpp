// The time of day as DOS keeps it on the timer tick.
#include "platform/TimerTick.h"

#include <gtest/gtest.h>

#include <set>

namespace oxu::platform {
namespace {

std::int64_t hundredthsOf(DosTime t) {
    return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

TEST(TimerTick, ReadingsChangeOnlyOnATickAndStepFiveOrSixHundredths) {
    // A second of the day, one microsecond at a time: 18 or 19 readings, each change
    // exactly where nextTickReading said it would come.
    const std::int64_t start = 9LL * 3600 * 1'000'000;
    std::set<std::int64_t> readings;
    std::int64_t expectedChange = nextTickReading(start);
    std::int64_t last = hundredthsOf(tickTimeOfDay(start));
    for (std::int64_t at = start + 1; at < start + 1'000'000; ++at) {
        const std::int64_t now = hundredthsOf(tickTimeOfDay(at));
        if (now == last) continue;
        ASSERT_EQ(at, expectedChange);
        ASSERT_TRUE(now - last == 5 || now - last == 6) << now - last;
        readings.insert(now);
        last = now;
        expectedChange = nextTickReading(at);
    }
    EXPECT_GE(readings.size(), 18u);
    EXPECT_LE(readings.size(), 19u);
}

TEST(TimerTick, TheDayEndsOnItsLastTickAndStartsAgainAtMidnight) {
    const DosTime last = tickTimeOfDay(microsecondsPerDay - 1);
    EXPECT_EQ(last.hours, 23);
    EXPECT_EQ(last.minutes, 59);
    EXPECT_EQ(last.seconds, 59);
    EXPECT_GE(last.hundredths, 94);
    EXPECT_EQ(nextTickReading(microsecondsPerDay - 1), microsecondsPerDay);
    EXPECT_EQ(hundredthsOf(tickTimeOfDay(0)), 0);
}

TEST(TimerTick, ATickStartsWhereItsCountIsFirstReached) {
    for (const std::int64_t tick : {1LL, 2LL, 18LL, 1000LL, 1573039LL}) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(ticksAt(tickStart(tick)), tick);
        EXPECT_EQ(ticksAt(tickStart(tick) - 1), tick - 1);
    }
}

}  // namespace
}  // namespace oxu::platform
