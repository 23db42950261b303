// The sixel images of a run, each one's bands kept: a sixel image cannot be recoloured in
// place, so a rectangle whose pixels have not been painted since it was last sent goes
// again with its bands as they were and only its colours defined anew (a register's
// change of colour costs its cells' bytes, not their encoding). The bytes are those a
// fresh encoding gives. What an update does not send again is let go at the next.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/PixelCanvas.h"
#include "platform/terminal/SixelImage.h"

namespace oxu::platform::terminal {

class SixelImages {
  public:
    // A new update: the images the last one did not send are let go.
    void beginUpdate();
    // `pixels` of the canvas took other indices: the images over them are encoded anew.
    void painted(const DotRectangle& pixels);
    // Every image is encoded anew (the canvas was laid out again).
    void forget();
    // Appends the sixel image of `rectangle` of `canvas` in `colours` to `out`.
    void append(const PixelCanvas& canvas, const DotRectangle& rectangle,
                const CanvasColours& colours, std::string& out);

  private:
    struct Kept {
        DotRectangle pixels;
        SixelColourSet shown = 0;
        std::string bands;
        bool valid = false;
        bool sent = false;  // in this update
    };

    SixelImage encoder_;
    // Reused in place, their buffers kept: no allocation once the run's images are known.
    std::vector<Kept> kept_;
};

}  // namespace oxu::platform::terminal
