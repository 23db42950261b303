// The time of day as seconds since midnight, and the busy-waiting pause on it.
#pragma once

#include "platform/Pc.h"

namespace oxu::console {

class Clock {
  public:
    explicit Clock(platform::Pc& pc) : pc_(pc) {}

    // Seconds since midnight, rounded to the nearest single-precision value.
    float readClock();
    // Returns at the first reading that has reached the mark taken at its start plus
    // `seconds`.
    void pause(float seconds);

  private:
    platform::Pc& pc_;
    float mark_ = 0;  // shared by every pause; set afresh by each
};

}  // namespace oxu::console
