/*
 * Takes the recorded screen at the moment, sets its blink phase from the same moment, then renders
 * it.
 */
#include "tools/Snapshot.h"

#include "tools/BlinkMoments.h"
#include "tools/PictureRenderer.h"

namespace oxu::tools {

RgbImage snapshotAt(const RecordedRun& run, Hundredths moment, const Cp437Font& font, int scale) {
    ScreenSnapshot screen = screenAt(run, moment);
    screen.blink = blinkPhaseAt(moment);
    return renderScreen(screen, font, scale);
}

}  // namespace oxu::tools
