// A rectangle of a pixel canvas as one sixel image: its colours defined in its own
// colour registers (the canvas's indices, 0-16), its pixels six rows a band, each
// colour's run of a band drawn once with repeats. Pixels that no band's row covers are
// left as they are (the image's background is transparent), so a last band that runs
// below the rectangle draws nothing there; it ends without a new line, so that the
// terminal's cursor stays on the rectangle's last band.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/EgaPalette.h"
#include "platform/terminal/PixelCanvas.h"

namespace oxu::platform::terminal {

// The canvas's indices an image shows, a bit each.
using SixelColourSet = std::uint32_t;

class SixelImage {
  public:
    // Appends the sixel image of `rectangle` of `canvas` to `out`.
    void encode(const PixelCanvas& canvas, const DotRectangle& rectangle,
                const CanvasColours& colours, std::string& out);
    // Appends the bands of `rectangle` of `canvas` alone (what follows the colours'
    // definitions) to `out`; returns the indices they show.
    SixelColourSet encodeBands(const PixelCanvas& canvas, const DotRectangle& rectangle,
                               std::string& out);
    // Appends a whole image of `rectangle`'s size from its bands, the indices of `shown`
    // defined in `colours`.
    static void appendImage(const DotRectangle& rectangle, SixelColourSet shown,
                            const CanvasColours& colours, std::string_view bands, std::string& out);

  private:
    // Each colour's sixels across the band.
    std::vector<std::uint8_t> bits_;
    std::string bands_;  // encode's bands, kept for their buffer
};

// A colour channel (0-255) as a sixel colour's percentage, the nearest.
constexpr int sixelPercent(int channel) {
    return (channel * 100 + 127) / 255;
}

}  // namespace oxu::platform::terminal
