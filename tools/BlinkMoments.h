// The VGA's blink (platform/pc/VgaBlink.h) at the hundredths of a recorded run, the
// display's frames counted from the start of the run: blinking text, and the hardware
// cursor, which turns twice as often.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/pc/VgaBlink.h"
#include "tools/Hundredths.h"

namespace oxu::tools {

inline platform::BlinkPhase blinkPhaseAt(Hundredths moment) {
    return platform::blinkPhaseAt(moment.seconds());
}

// The first hundredth after `moment` whose phase, as `phaseAt` tells it, is another:
// from `change`, the moment in seconds of the frame that turns it.
template <typename PhaseAt>
Hundredths firstHundredthOfChange(Hundredths moment, double change, PhaseAt phaseAt) {
    Hundredths next{
        std::max<std::int64_t>(moment.count + 1, std::int64_t(std::floor(change * 100)))};
    while (phaseAt(next) == phaseAt(moment))
        ++next.count;
    return next;
}

// The first hundredth after `moment` in which blinking text shows the other phase: the
// hundredth in which the frame that turns the blink is drawn.
inline Hundredths nextTextBlinkChange(Hundredths moment) {
    return firstHundredthOfChange(moment, platform::nextTextBlinkChange(moment.seconds()),
                                  [](Hundredths h) { return blinkPhaseAt(h).textShown; });
}

// The first hundredth after `moment` in which the cursor shows otherwise (blinking text
// turns with every other of its changes).
inline Hundredths nextCursorChange(Hundredths moment) {
    return firstHundredthOfChange(moment, platform::nextBlinkChange(moment.seconds()),
                                  [](Hundredths h) { return blinkPhaseAt(h).cursorShown; });
}

}  // namespace oxu::tools
