// Makes the parts of an animated GIF with giflib, in memory: the file's head (screen
// descriptor, global colour table, loop extension), one image at a time (its graphic
// control extension, descriptor, colour table if its own, and compressed pixels) and
// the trailer. Images are encoded independently of each other, so several may be
// encoded at once on different threads; the file is the head, the images in order
// and the trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/pc/EgaPalette.h"

namespace oxu::tools {

using platform::PaletteRegisters;

// Longest delay a GIF image can hold, in hundredths.
inline constexpr int maxGifDelay = 0xFFFF;

// A rectangle of colour indices 0-15, or transparentIndex where the picture below
// stays, with the colours of the sixteen indices as palette registers give them.
struct GifImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> pixels;  // width x height indices, rows top to bottom
    PaletteRegisters colours{};
    int delay = 0;             // hundredths it stands before the next, at most maxGifDelay
    bool transparency = true;  // whether transparentIndex marks kept pixels
};

class GifEncoder {
  public:
    static constexpr std::uint8_t transparentIndex = 16;
    static constexpr char trailer = ';';

    // Images whose colours are `globalColours` carry no colour table of their own.
    GifEncoder(int width, int height, const PaletteRegisters& globalColours);

    // `loop`: the animation repeats forever, else it plays once.
    std::string head(bool loop) const;
    // Safe to call from several threads at once. A giflib failure is a ToolError.
    std::string image(const GifImage& image) const;

  private:
    int width_;
    int height_;
    PaletteRegisters globalColours_;
    std::size_t headSize_;  // bytes before the first block after the global colour table
};

}  // namespace oxu::tools
