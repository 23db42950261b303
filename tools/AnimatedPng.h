// A recorded run as an animated PNG (APNG): the images of AnimationFrames.h, each the
// rectangle that changed over the image before (the rest transparent), in one palette
// of the 64 colours an EGA palette register can hold, compressed with zlib.
#pragma once

#include <string>

#include "tools/AnimationFrames.h"
#include "tools/IntroRecording.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

// The whole file. A libpng failure is a ToolError.
std::string animatedPng(const RecordedRun& run, const Cp437Font& font,
                        const AnimationSettings& settings);

}  // namespace oxu::tools
