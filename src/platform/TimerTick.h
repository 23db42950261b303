// The PC's system timer tick: the timer chip's 1193182 Hz input divided by 65536, about
// 18.2 ticks a second. DOS counts the ticks since midnight and reports the time of day
// in hundredths derived from that count, so its readings change only on a tick.
#pragma once

#include <cstdint>

#include "platform/PcTypes.h"

namespace oxu::platform {

inline constexpr std::int64_t timerInputHertz = 1193182;
inline constexpr std::int64_t timerDivisor = 65536;
// A tick lasts 6553600 / 1193182 hundredths of a second.
inline constexpr std::int64_t tickHundredthsNumerator = timerDivisor * 100;
inline constexpr std::int64_t tickHundredthsDenominator = timerInputHertz;

inline constexpr std::int64_t microsecondsPerDay = 86'400'000'000;

// The ticks counted from midnight up to a moment of the day (0 to a day, in µs).
constexpr std::int64_t ticksAt(std::int64_t microsecondsOfDay) {
    return microsecondsOfDay * timerInputHertz / (timerDivisor * 1'000'000);
}

// The first microsecond of the day at which `tick` has been counted.
constexpr std::int64_t tickStart(std::int64_t tick) {
    const std::int64_t scaled = tick * timerDivisor * 1'000'000;
    return (scaled + timerInputHertz - 1) / timerInputHertz;
}

// The time of day DOS reports at a moment of the day: the whole hundredths that the
// ticks counted so far make.
DosTime tickTimeOfDay(std::int64_t microsecondsOfDay);

// The next moment of the day (in µs, at most a whole day) at which the reading changes.
std::int64_t nextTickReading(std::int64_t microsecondsOfDay);

}  // namespace oxu::platform
