// The pixels of the image that shows the VGA's dots in a terminal: the cells of a fit's
// box, each pixel the palette index of the dot it shows (0-15) or the border's
// (borderIndex) outside the picture. The protocols' encoders read it; only the
// rectangles a draw changed are painted again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc/EgaPalette.h"
#include "platform/pc/ScreenSnapshot.h"
#include "platform/pc/VgaRaster.h"
#include "platform/terminal/PixelFit.h"
#include "platform/terminal/PixelMode.h"

namespace oxu::platform::terminal {

// The index of the border's colour, after the sixteen palette registers'.
inline constexpr std::uint8_t borderIndex = pictureColours - 1;

// The colours of the canvas's indices: the palette registers' and the border's.
using CanvasColours = std::array<Rgb, pictureColours>;
CanvasColours canvasColours(const ScreenSnapshot& screen);

class PixelCanvas {
  public:
    // Lays the canvas out for `fit` of a picture of `dots`, every pixel the border's.
    void layOut(const PixelFit& fit, PixelSize dots);

    // Paints the pixels that show the raster's dots of `dots` (the raster's rectangle);
    // returns them, in the canvas's pixels (empty where the rectangle shows nowhere).
    DotRectangle paint(const VgaRaster& raster, const DotRectangle& dots);
    // The pixels that show the raster's dots of `dots`.
    DotRectangle pixelsOf(const DotRectangle& dots) const;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint8_t* row(int y) const { return pixels_.data() + std::size_t(y) * width_; }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    const PixelFit& fit() const { return fit_; }

  private:
    PixelFit fit_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    // The dot each pixel of the picture shows, across and down, and the first pixel that
    // shows each dot (one more: the picture's end).
    std::vector<int> dotOfX_, dotOfY_;
    std::vector<int> firstX_, firstY_;
};

}  // namespace oxu::platform::terminal
