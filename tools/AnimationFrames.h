// A recorded run as the images of an animation: a new image at every moment the display
// looked different (blinking text and the hardware cursor at the VGA's rate), holding
// only the rectangle that changed, the rest kept from the image before, in the colours
// of that moment's palette registers. The writers of animated files take these.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/Hundredths.h"
#include "tools/IntroRecording.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

struct AnimationSettings {
    int scale = 1;      // each pixel a scale x scale square
    bool loop = false;  // repeat forever, after holding the last screen loopHold
};

// How long a looping animation holds its last screen (the credits) before it starts
// again. Played once, the last image stays.
inline constexpr Hundredths loopHold{300};

// A pixel of an image that keeps what the image before showed there.
inline constexpr std::uint8_t keptIndex = 16;

struct AnimationFrame {
    Hundredths start;  // when it shows; it stands until the next one starts
    int left = 0, top = 0, width = 0, height = 0;  // at the animation's scale
    // width x height colour indices 0-15 (or keptIndex), rows top to bottom. A pixel is
    // sent again where its colour changed, even when its index did not.
    std::vector<std::uint8_t> pixels;
    platform::PaletteRegisters colours{};  // the colours of the indices
    bool first = false;                    // the first image: the whole screen, nothing kept
};

// Calls `take` with each image in order, each pixel a scale x scale square. The last
// screen stands `hold` before the animation ends (the cursor blinking meanwhile; held
// for no time, the last image shows it). Returns the moment the animation ends.
Hundredths forEachAnimationFrame(const RecordedRun& run, const Cp437Font& font, int scale,
                                 Hundredths hold,
                                 const std::function<void(AnimationFrame&&)>& take);

}  // namespace oxu::tools
