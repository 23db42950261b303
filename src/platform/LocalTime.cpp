#include "platform/LocalTime.h"

#include <algorithm>

namespace oxu::platform {

DosTime localTimeOfDay(std::int64_t unixSeconds, std::int64_t nanoseconds,
                       std::int64_t utcOffsetSeconds) {
    constexpr std::int64_t secondsPerDay = 86400;
    const std::int64_t second =
        ((unixSeconds + utcOffsetSeconds) % secondsPerDay + secondsPerDay) % secondsPerDay;
    return {std::uint8_t(second / 3600), std::uint8_t(second / 60 % 60),
            std::uint8_t(std::min<std::int64_t>(second % 60, 59)),
            std::uint8_t(std::clamp<std::int64_t>(nanoseconds, 0, 999'999'999) / 10'000'000)};
}

}  // namespace oxu::platform
