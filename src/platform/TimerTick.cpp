#include "platform/TimerTick.h"

#include <algorithm>

namespace oxu::platform {

DosTime tickTimeOfDay(std::int64_t microsecondsOfDay) {
    const std::int64_t now = std::clamp<std::int64_t>(microsecondsOfDay, 0, microsecondsPerDay - 1);
    const std::int64_t hundredths =
        ticksAt(now) * tickHundredthsNumerator / tickHundredthsDenominator;
    return {std::uint8_t(hundredths / 360000), std::uint8_t(hundredths / 6000 % 60),
            std::uint8_t(hundredths / 100 % 60), std::uint8_t(hundredths % 100)};
}

std::int64_t nextTickReading(std::int64_t microsecondsOfDay) {
    const std::int64_t now = std::clamp<std::int64_t>(microsecondsOfDay, 0, microsecondsPerDay - 1);
    // The last tick of the day reads until midnight, where the count starts again.
    return std::min(tickStart(ticksAt(now) + 1), microsecondsPerDay);
}

}  // namespace oxu::platform
