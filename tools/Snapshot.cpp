#include "tools/Snapshot.h"

#include "tools/BlinkPhase.h"
#include "tools/PictureRenderer.h"

namespace oxu::tools {

RgbImage snapshotAt(const RecordedRun& run, Hundredths moment, const Cp437Font& font, int scale) {
    const ShownScreen& screen = screenAt(run, moment);
    IndexImage indices = drawIndices(screen.cells, font, blinkPhaseAt(moment));
    if (const std::optional<ShownCursor> cursor = shownCursor(screen, cursorShownAt(moment)))
        drawCursor(indices, screen.cells, screen.palette, *cursor);
    return colourImage(indices, screen.palette, scale);
}

}  // namespace oxu::tools
