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

// The first hundredth after `moment` whose phase is the other one: the hundredth in
// which the frame that turns the blink is drawn.
inline Hundredths nextBlinkChange(Hundredths moment) {
    const double change = platform::nextTextBlinkChange(moment.seconds());
    Hundredths next{
        std::max<std::int64_t>(moment.count + 1, std::int64_t(std::floor(change * 100)))};
    while (blinkPhaseAt(next) == blinkPhaseAt(moment))
        ++next.count;
    return next;
}

// Whether the hardware cursor shows at a hundredth of the run.
inline bool cursorShownAt(Hundredths moment) {
    return platform::blinkPhaseAt(moment.seconds()).cursorShown;
}

// The first hundredth after `moment` in which the cursor shows otherwise (blinking text
// turns with every other of its changes).
inline Hundredths nextCursorChange(Hundredths moment) {
    const double change = platform::nextBlinkChange(moment.seconds());
    Hundredths next{
        std::max<std::int64_t>(moment.count + 1, std::int64_t(std::floor(change * 100)))};
    while (cursorShownAt(next) == cursorShownAt(moment))
        ++next.count;
    return next;
}

}  // namespace oxu::tools
