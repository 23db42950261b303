#include "platform/posix/LocalTime.h"

#include <algorithm>

namespace oxu::platform {
namespace {

constexpr std::int64_t secondsPerDay = 86400;

std::int64_t localSecondOfDay(std::int64_t unixSeconds, std::int64_t utcOffsetSeconds) {
    return ((unixSeconds + utcOffsetSeconds) % secondsPerDay + secondsPerDay) % secondsPerDay;
}

}  // namespace

DosTime localTimeOfDay(std::int64_t unixSeconds, std::int64_t nanoseconds,
                       std::int64_t utcOffsetSeconds) {
    const std::int64_t second = localSecondOfDay(unixSeconds, utcOffsetSeconds);
    return {std::uint8_t(second / 3600), std::uint8_t(second / 60 % 60), std::uint8_t(second % 60),
            std::uint8_t(std::clamp<std::int64_t>(nanoseconds, 0, 999'999'999) / 10'000'000)};
}

std::int64_t localMicrosecondsOfDay(std::int64_t unixSeconds, std::int64_t nanoseconds,
                                    std::int64_t utcOffsetSeconds) {
    return localSecondOfDay(unixSeconds, utcOffsetSeconds) * 1'000'000 +
           std::clamp<std::int64_t>(nanoseconds, 0, 999'999'999) / 1000;
}

}  // namespace oxu::platform
