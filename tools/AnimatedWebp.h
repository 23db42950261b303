// A recorded run as an animated WebP, lossless: each image of AnimationFrames.h painted
// over the one before, handed to libwebp's animation encoder.
#pragma once

#include <string>

#include "tools/AnimationFrames.h"
#include "tools/IntroRecording.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

std::string animatedWebp(const RecordedRun& run, const Cp437Font& font,
                         const AnimationSettings& settings);

}  // namespace oxu::tools
