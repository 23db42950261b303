// A screen drawn in colour indices: one byte a pixel, the palette register (0-15) whose
// colour the pixel shows, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace oxu::tools {

class IndexImage {
  public:
    IndexImage(int width, int height)
        : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t at(int x, int y) const { return pixels_[offset(x, y)]; }
    void set(int x, int y, std::uint8_t index) { pixels_[offset(x, y)] = index; }
    const std::uint8_t* row(int y) const { return &pixels_[offset(0, y)]; }
    std::uint8_t* row(int y) { return &pixels_[offset(0, y)]; }

  private:
    std::size_t offset(int x, int y) const {
        return std::size_t(y) * std::size_t(width_) + std::size_t(x);
    }

    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace oxu::tools
