#include "platform/terminal/PixelCanvas.h"

#include <algorithm>
#include <cstring>

namespace oxu::platform::terminal {
namespace {

// The dot that each of `pixels` pixels shows of `dots` (the one nearest its centre), and
// the first pixel of each dot.
void mapAxis(int dots, int pixels, std::vector<int>& dotOf, std::vector<int>& first) {
    dotOf.resize(std::size_t(pixels));
    first.assign(std::size_t(dots) + 1, pixels);
    for (int p = pixels - 1; p >= 0; --p) {
        const int d = int((std::int64_t(2 * p + 1) * dots) / (std::int64_t(2) * pixels));
        dotOf[std::size_t(p)] = d;
        first[std::size_t(d)] = p;
    }
    // A dot that no pixel shows (the picture shrunk) starts where the next one does.
    for (int d = dots - 1; d >= 0; --d)
        first[std::size_t(d)] = std::min(first[std::size_t(d)], first[std::size_t(d) + 1]);
}

}  // namespace

CanvasColours canvasColours(const ScreenSnapshot& screen) {
    CanvasColours colours{};
    const std::array<Rgb, 16> registers = registerColours(screen.palette);
    std::copy(registers.begin(), registers.end(), colours.begin());
    colours[borderIndex] = egaToRgb(screen.border);
    return colours;
}

void PixelCanvas::layOut(const PixelFit& fit, PixelSize dots) {
    fit_ = fit;
    const PixelSize box = fit.empty() ? PixelSize{} : fit.boxPixels();
    width_ = box.width;
    height_ = box.height;
    pixels_.assign(std::size_t(width_) * std::size_t(height_), borderIndex);
    mapAxis(dots.width, fit.picture.width, dotOfX_, firstX_);
    mapAxis(dots.height, fit.picture.height, dotOfY_, firstY_);
}

DotRectangle PixelCanvas::pixelsOf(const DotRectangle& dots) const {
    if (fit_.empty() || dots.width <= 0 || dots.height <= 0) return {};
    const auto clampedFirst = [](const std::vector<int>& first, int dot) {
        return first[std::size_t(std::clamp(dot, 0, int(first.size()) - 1))];
    };
    const int x0 = clampedFirst(firstX_, dots.left);
    const int x1 = clampedFirst(firstX_, dots.left + dots.width);
    const int y0 = clampedFirst(firstY_, dots.top);
    const int y1 = clampedFirst(firstY_, dots.top + dots.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {fit_.leftInBox() + x0, fit_.topInBox() + y0, x1 - x0, y1 - y0};
}

DotRectangle PixelCanvas::paint(const VgaRaster& raster, const DotRectangle& dots) {
    const DotRectangle r = pixelsOf(dots);
    if (r.width == 0) return r;
    const int left = fit_.leftInBox(), top = fit_.topInBox();
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::uint8_t* from = raster.row(dotOfY_[std::size_t(y - top)]);
        std::uint8_t* to = pixels_.data() + std::size_t(y) * width_;
        if (fit_.scale == 1) {
            std::memcpy(to + r.left, from + (r.left - left), std::size_t(r.width));
            continue;
        }
        for (int x = r.left; x < r.left + r.width; ++x)
            to[x] = from[dotOfX_[std::size_t(x - left)]];
    }
    return r;
}

}  // namespace oxu::platform::terminal
