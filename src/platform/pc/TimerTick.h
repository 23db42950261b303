// The PC's system timer tick: the timer chip's 1193182 Hz input divided by 65536, about
// 18.2 ticks a second. DOS counts the ticks since midnight and reports the time of day
// in hundredths derived from that count, so its readings change only on a tick.
#pragma once

#include <cstdint>

namespace oxu::platform {

inline constexpr std::int64_t timerInputHertz = 1193182;
inline constexpr std::int64_t timerDivisor = 65536;
// A tick lasts 6553600 / 1193182 hundredths of a second.
inline constexpr std::int64_t tickHundredthsNumerator = timerDivisor * 100;
inline constexpr std::int64_t tickHundredthsDenominator = timerInputHertz;

}  // namespace oxu::platform
