// The local time of day from fixed instants and zone offsets.
#include "platform/posix/LocalTime.h"

#include <gtest/gtest.h>

namespace oxu::platform {
namespace {

TEST(LocalTime, InstantAndOffsetGiveTheTimeOfDay) {
    // 2026-03-29 00:59:59.995 UTC, the moment central Europe moves from +1 h to +2 h.
    constexpr std::int64_t beforeChange = 1774745999;
    struct Case {
        const char* name;
        std::int64_t seconds, nanoseconds, offset;
        DosTime expected;
    };
    const Case cases[] = {
        {"the epoch", 0, 0, 0, {0, 0, 0, 0}},
        {"hundredths are cut, not rounded", 0, 999'999'999, 0, {0, 0, 0, 99}},
        {"last hundredth before midnight UTC", 86399, 990'000'000, 0, {23, 59, 59, 99}},
        {"midnight UTC", 86400, 0, 0, {0, 0, 0, 0}},
        {"an hour ahead, across midnight", 86399, 500'000'000, 3600, {0, 59, 59, 50}},
        {"an hour behind, before the epoch's day", 1800, 0, -3600, {23, 30, 0, 0}},
        {"half-hour zone", 0, 0, 5 * 3600 + 1800, {5, 30, 0, 0}},
        {"before the clocks go forward", beforeChange, 995'000'000, 3600, {1, 59, 59, 99}},
        {"after the clocks go forward", beforeChange + 1, 0, 7200, {3, 0, 0, 0}},
        {"an offset falling back an hour: before", beforeChange, 0, 7200, {2, 59, 59, 0}},
        {"an offset falling back an hour: the hour repeats",
         beforeChange + 1,
         0,
         3600,
         {2, 0, 0, 0}},
        {"far ahead of UTC", 43200, 0, 14 * 3600, {2, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const DosTime t = localTimeOfDay(k.seconds, k.nanoseconds, k.offset);
        EXPECT_EQ(t.hours, k.expected.hours);
        EXPECT_EQ(t.minutes, k.expected.minutes);
        EXPECT_EQ(t.seconds, k.expected.seconds);
        EXPECT_EQ(t.hundredths, k.expected.hundredths);
    }
}

}  // namespace
}  // namespace oxu::platform
