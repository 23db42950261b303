#include "console/Clock.h"

#include <cstdint>

namespace oxu::console {

float Clock::readClock() {
    const platform::DosTime t = pc_.timeOfDay();
    const std::int32_t minutes = std::int32_t(t.hours) * 60 + t.minutes;
    const std::int32_t hundredths = (minutes * 60 + t.seconds) * 100 + t.hundredths;
    // Double division then one rounding to single precision gives the correctly
    // rounded quotient for every reading of the day.
    return float(double(hundredths) / 100.0);
}

void Clock::pause(float seconds) {
    mark_ = readClock();
    const double end = double(mark_) + double(seconds);
    for (;;) {
        double reading = readClock();
        // Readings fall only when the clock goes back to 0 at midnight: count the new
        // day's readings on from the old one so that the pause still ends its duration
        // after its mark. Both sides stay exact in double precision.
        if (reading < double(mark_)) reading += 86400.0;
        if (end <= reading) return;
        pc_.idle();
    }
}

}  // namespace oxu::console
