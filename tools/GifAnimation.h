// A recorded run as an animated GIF: a new image at every moment the display looked
// different, holding only the rectangle that changed (the rest transparent), with the
// colours of that moment's palette registers and a delay of exactly as long as the
// screen stood. Blinking cells blink at the VGA's rate.
#pragma once

#include <string>

#include "tools/AnimationFrames.h"
#include "tools/Hundredths.h"
#include "tools/IntroRecording.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

using GifSettings = AnimationSettings;

// The whole file.
std::string animatedGif(const RecordedRun& run, const Cp437Font& font, const GifSettings& settings);

}  // namespace oxu::tools
