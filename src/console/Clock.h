// The time of day as seconds since midnight, and the busy-waiting pause on it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/DosClock.h"

namespace oxu::console {

class Clock {
  public:
    explicit Clock(platform::DosClock& dos) : dos_(dos) {}

    // Seconds since midnight, rounded to the nearest single-precision value.
    float readClock();
    // Returns at the first reading that has reached the mark taken at its start plus
    // `seconds`. Between readings the machine may sleep until the first time of day
    // whose reading reaches it.
    void pause(float seconds);

    // The reading of a time of day, `hundredths` since midnight.
    static float readingAt(std::int32_t hundredths);

  private:
    platform::DosClock& dos_;
    float mark_ = 0;  // shared by every pause; set afresh by each
};

// The first time of day, from the mark's on, whose reading reaches `end` as the pause
// compares them: readings after midnight, up to the mark's time of day, count on from
// 86400 s. Nothing when no reading reaches it (a pause of a day or more never ends).
std::optional<platform::DosTime> firstReadingReaching(double end, platform::DosTime mark);

}  // namespace oxu::console
