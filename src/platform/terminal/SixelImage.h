// A rectangle of a pixel canvas as one sixel image: its colours defined in its own
// colour registers (the canvas's indices, 0-16), its pixels six rows a band, each
// colour's run of a band drawn once with repeats. Pixels that no band's row covers are
// left as they are (the image's background is transparent), so a last band that runs
// below the rectangle draws nothing there; it ends without a new line, so that the
// terminal's cursor stays on the rectangle's last band.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/EgaPalette.h"
#include "platform/terminal/PixelCanvas.h"

namespace oxu::platform::terminal {

class SixelImage {
  public:
    // Appends the sixel image of `rectangle` of `canvas` to `out`.
    void encode(const PixelCanvas& canvas, const DotRectangle& rectangle,
                const CanvasColours& colours, std::string& out);

  private:
    // Each colour's sixels across the band, and the colours the band shows.
    std::vector<std::uint8_t> bits_;
};

// A colour channel (0-255) as a sixel colour's percentage, the nearest.
constexpr int sixelPercent(int channel) {
    return (channel * 100 + 127) / 255;
}

}  // namespace oxu::platform::terminal
