// The local time of day as DOS reports it, from an instant and the zone's offset.
#pragma once

#include <cstdint>

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

// The time of day at `unixSeconds` + `nanoseconds` (0 to 999 999 999) after the epoch
// in a zone `utcOffsetSeconds` ahead of UTC.
DosTime localTimeOfDay(std::int64_t unixSeconds, std::int64_t nanoseconds,
                       std::int64_t utcOffsetSeconds);

// The microseconds since local midnight at the same instant, from 0 up to a day.
std::int64_t localMicrosecondsOfDay(std::int64_t unixSeconds, std::int64_t nanoseconds,
                                    std::int64_t utcOffsetSeconds);

}  // namespace oxu::platform
