#include "tools/Snapshot.h"

#include "tools/BlinkPhase.h"
#include "tools/PictureRenderer.h"

namespace oxu::tools {

RgbImage snapshotAt(const RecordedRun& run, Hundredths moment, const Cp437Font& font, int scale) {
    const ShownScreen& screen = screenAt(run, moment);
    return renderScreen(screen.cells, font, screen.palette, blinkPhaseAt(moment), scale);
}

}  // namespace oxu::tools
