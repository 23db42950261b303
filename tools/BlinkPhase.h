// Which phase blinking text and the hardware cursor show at a hundredth of a run, the
// display's frames counted from the start of the run (the VGA's blink:
// platform/VgaBlink.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/VgaBlink.h"
#include "tools/Hundredths.h"

namespace oxu::tools {

enum class BlinkPhase : std::uint8_t { Shown, Hidden };

inline BlinkPhase blinkPhaseAt(Hundredths moment) {
    return platform::blinkPhaseAt(moment.seconds()).textShown ? BlinkPhase::Shown
                                                              : BlinkPhase::Hidden;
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

// The first hundredth after `moment` whose phase is the other one: the hundredth in
// which the frame that turns the blink is drawn.
inline Hundredths nextBlinkChange(Hundredths moment) {
    return firstHundredthOfChange(moment, platform::nextTextBlinkChange(moment.seconds()),
                                  blinkPhaseAt);
}

// Whether the hardware cursor shows at a hundredth of the run.
inline bool cursorShownAt(Hundredths moment) {
    return platform::blinkPhaseAt(moment.seconds()).cursorShown;
}

// The first hundredth after `moment` in which the cursor shows otherwise (blinking text
// turns with every other of its changes).
inline Hundredths nextCursorChange(Hundredths moment) {
    return firstHundredthOfChange(moment, platform::nextBlinkChange(moment.seconds()),
                                  cursorShownAt);
}

}  // namespace oxu::tools
