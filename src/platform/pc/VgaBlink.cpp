#include "platform/pc/VgaBlink.h"

#include <cmath>

namespace oxu::platform {
namespace {

long long frameAt(double seconds) {
    return seconds <= 0 ? 0 : static_cast<long long>(std::floor(seconds * vgaFrameHertz));
}

}  // namespace

BlinkPhase blinkPhaseAt(double seconds) {
    const long long frame = frameAt(seconds);
    return {(frame / textBlinkFrames) % 2 == 0, (frame / cursorBlinkFrames) % 2 == 0};
}

namespace {

double nextChangeEvery(double seconds, int frames) {
    const long long nextChange = (frameAt(seconds) / frames + 1) * frames;
    return double(nextChange) / vgaFrameHertz;
}

}  // namespace

double nextBlinkChange(double seconds) {
    return nextChangeEvery(seconds, cursorBlinkFrames);
}

double nextTextBlinkChange(double seconds) {
    return nextChangeEvery(seconds, textBlinkFrames);
}

}  // namespace oxu::platform
