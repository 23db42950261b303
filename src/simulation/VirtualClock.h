// The simulated machine's time of day: it moves only when the program waits, one
// reading at a time, either in timer ticks as DOS counts them or in exact hundredths.
#pragma once

#include <cstdint>

#include "platform/pc/PcTypes.h"

namespace oxu::simulation {

using platform::DosTime;

enum class ClockGrain : std::uint8_t {
    TimerTick,   // 1193182 / 65536 ticks a second, readings in hundredths derived from them
    Hundredths,  // every hundredth of a second is a reading
};

class VirtualClock {
  public:
    VirtualClock(ClockGrain grain, std::int64_t startHundredths)
        : grain_(grain), startHundredths_(startHundredths) {}

    // Seconds since the machine started.
    double elapsed() const;
    // Hundredths since the start reading, not wrapped at midnight.
    std::int64_t elapsedHundredths() const;
    DosTime timeOfDay() const;
    // Moves to the next moment at which the reading changes.
    void advance() { ++steps_; }
    ClockGrain grain() const { return grain_; }

  private:
    ClockGrain grain_;
    std::int64_t startHundredths_;
    std::int64_t steps_ = 0;
};

}  // namespace oxu::simulation
