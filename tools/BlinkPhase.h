// Which phase blinking text shows at a moment of a run. A VGA in text mode draws 70
// frames a second and turns the foreground of cells with attribute bit 7 on and off
// every 16 frames (a whole blink takes 32 frames, 0.457 s). The frame counter is taken
// to start at 0 with the run, so frame floor(0.7 h) is on screen at hundredth h and the
// phase is the parity of floor(0.7 h) / 16 = floor(7 h / 160): shown first.
#pragma once

#include <cstdint>

#include "tools/Hundredths.h"

namespace oxu::tools {

enum class BlinkPhase : std::uint8_t { Shown, Hidden };

constexpr BlinkPhase blinkPhaseAt(Hundredths moment) {
    const std::int64_t halfPeriods = moment.count * 7 / 160;
    return halfPeriods % 2 == 0 ? BlinkPhase::Shown : BlinkPhase::Hidden;
}

// The first hundredth after `moment` whose phase is the other one: the hundredth in
// which the next sixteenth frame is drawn, ceil(160 (k + 1) / 7) for half period k.
constexpr Hundredths nextBlinkChange(Hundredths moment) {
    const std::int64_t next = moment.count * 7 / 160 + 1;
    return {(160 * next + 6) / 7};
}

}  // namespace oxu::tools
