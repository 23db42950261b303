/*
 * Derives both blink phases from the elapsed time alone by counting whole frames, so no state is
 * kept between calls.
 */
#include "platform/web/VgaBlink.h"

#include <cmath>

namespace oxu::platform::web {
namespace {

long long frameAt(double seconds) {
    return seconds <= 0 ? 0 : static_cast<long long>(std::floor(seconds * vgaFrameHertz));
}

}  // namespace

BlinkPhase blinkPhaseAt(double seconds) {
    const long long frame = frameAt(seconds);
    return {(frame / textBlinkFrames) % 2 == 0, (frame / cursorBlinkFrames) % 2 == 0};
}

double nextBlinkChange(double seconds) {
    // Lies beyond the current frame even on a boundary: if the period were 8, frames 8 to 15 would
    // give 16.
    const long long nextChange = (frameAt(seconds) / cursorBlinkFrames + 1) * cursorBlinkFrames;
    return double(nextChange) / vgaFrameHertz;
}

}  // namespace oxu::platform::web
