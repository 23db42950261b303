// The VGA's blink (platform/VgaBlink.h) at the hundredths of a recorded run, the
// display's frames counted from the start of the run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/VgaBlink.h"
#include "tools/Hundredths.h"

namespace oxu::tools {

inline platform::BlinkPhase blinkPhaseAt(Hundredths moment) {
    return platform::blinkPhaseAt(moment.seconds());
}

// The first hundredth after `moment` in which blinking text shows the other phase: the
// hundredth in which the frame that turns the blink is drawn.
inline Hundredths nextTextBlinkChange(Hundredths moment) {
    const double change = platform::nextTextBlinkChange(moment.seconds());
    Hundredths next{
        std::max<std::int64_t>(moment.count + 1, std::int64_t(std::floor(change * 100)))};
    while (blinkPhaseAt(next).textShown == blinkPhaseAt(moment).textShown)
        ++next.count;
    return next;
}

}  // namespace oxu::tools
