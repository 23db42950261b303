// The machine's wall clock as local time: the instant from the system's real-time clock
// and the zone's offset from UTC, which changes only on a minute (zones and daylight
// saving go by whole minutes) and so is looked up once a minute.
#pragma once

#include <cstdint>

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

class LocalClock {
  public:
    // The time of day as DOS reports it, in hundredths.
    DosTime timeOfDay();
    // The microseconds since local midnight.
    std::int64_t microsecondsOfDay();
    // The microseconds until the time of day first reads `until`, the nearer way round
    // the clock: 0 or less when it has come already.
    std::int64_t microsecondsUntil(DosTime until);

  private:
    struct Instant {
        std::int64_t seconds;
        std::int64_t nanoseconds;
    };
    Instant now();

    std::int64_t offsetMinute_ = -1;  // the UTC minute for which utcOffset_ holds
    std::int64_t utcOffset_ = 0;      // local time minus UTC, in seconds
};

}  // namespace oxu::platform
