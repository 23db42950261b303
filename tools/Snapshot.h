// One moment of a recorded run as a picture: the screen shown then, in the colours of
// the palette registers then, blinking cells and the hardware cursor in the phase they
// show then.
#pragma once

#include "tools/Hundredths.h"
#include "tools/IntroRecording.h"
#include "tools/RgbImage.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

RgbImage snapshotAt(const RecordedRun& run, Hundredths moment, const Cp437Font& font,
                    int scale = 1);

}  // namespace oxu::tools
