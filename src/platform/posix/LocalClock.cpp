#include "platform/posix/LocalClock.h"

#include <time.h>

#include "platform/posix/LocalTime.h"

namespace oxu::platform {

LocalClock::Instant LocalClock::now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::int64_t minute = std::int64_t(ts.tv_sec) / 60;
    if (minute != offsetMinute_) {
        tm local;
        localtime_r(&ts.tv_sec, &local);
        offsetMinute_ = minute;
        utcOffset_ = local.tm_gmtoff;
    }
    return {std::int64_t(ts.tv_sec), std::int64_t(ts.tv_nsec)};
}

DosTime LocalClock::timeOfDay() {
    const Instant t = now();
    return localTimeOfDay(t.seconds, t.nanoseconds, utcOffset_);
}

std::int64_t LocalClock::microsecondsOfDay() {
    const Instant t = now();
    return localMicrosecondsOfDay(t.seconds, t.nanoseconds, utcOffset_);
}

std::int64_t LocalClock::microsecondsUntil(DosTime until) {
    constexpr std::int64_t microsecondsPerDay = std::int64_t(DosTime::hundredthsPerDay) * 10'000;
    return nearerWayRound(std::int64_t(until.hundredthsOfDay()) * 10'000 - microsecondsOfDay(),
                          microsecondsPerDay);
}

}  // namespace oxu::platform
