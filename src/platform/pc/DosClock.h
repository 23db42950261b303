// DOS's time of day, as the clock and the pause read it.
#pragma once

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

class DosClock {
  public:
    virtual ~DosClock() = default;

    virtual DosTime timeOfDay() = 0;
    // Called by a busy wait between two readings of the clock, while the time of day has
    // not yet reached `until`, the first reading that ends the wait: the machine shows
    // what changed on screen and may sleep until the clock reads `until`, or until
    // something else comes (a key, a resize, a signal); the simulated one advances its
    // clock to that reading. It may return sooner: the wait reads the clock again.
    virtual void idle(DosTime until) = 0;
};

}  // namespace oxu::platform
