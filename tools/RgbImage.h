// A plain 8-bit RGB raster, rows top to bottom, three bytes a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc/EgaPalette.h"

namespace oxu::tools {

using platform::Rgb;

// Pixels start out black, as the vector is zero-filled. Coordinates count from 0 and are not
// checked, so callers must keep x below width and y below height.
class RgbImage {
  public:
    RgbImage(int width, int height)
        : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height) * 3) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& bytes() const { return pixels_; }

    Rgb at(int x, int y) const {
        const std::size_t i = offset(x, y);
        return Rgb{pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    void set(int x, int y, Rgb colour) {
        const std::size_t i = offset(x, y);
        pixels_[i] = colour.red;
        pixels_[i + 1] = colour.green;
        pixels_[i + 2] = colour.blue;
    }

  private:
    // Widening to size_t before multiplying avoids int overflow on large images. With a width of
    // 640, pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
    std::size_t offset(int x, int y) const {
        return (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3;
    }

    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace oxu::tools
