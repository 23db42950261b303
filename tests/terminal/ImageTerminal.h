// A terminal that draws images, as far as the pixel mode uses one, written from the
// protocols' descriptions: the text area's pixels, the cursor's cell, the background
// an erase leaves, and
// - kitty: images (their frames), placements on layers with stretching over cells,
//   frame edits, composes between frames, deletes; commands cut into chunks;
// - sixel: images drawn from the cursor's cell, colours in percent, repeats, bands.
// Either raises a test failure for what a real terminal would take badly: a kitty
// command with more than 4096 bytes of data, a command that asks for an answer, a sixel
// image that reaches the last row (and so scrolls the screen).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/EgaPalette.h"

namespace oxu::test {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel
};

class ImageTerminal {
  public:
    ImageTerminal(int columns, int rows, int cellWidth, int cellHeight);

    // The window resized: its images stay where they were, sixel pixels go.
    void resize(int columns, int rows);
    // Takes the bytes a program sent; returns the problems found (empty: none).
    std::string feed(std::string_view bytes);
    // Takes bytes as they come off a stream: a sequence cut off at the end waits for the
    // rest.
    std::string feedPart(std::string_view bytes);
    // The text area as shown: backgrounds, then images by layer.
    std::vector<platform::Rgb> screen() const;
    int width() const { return columns_ * cellWidth_; }
    int height() const { return rows_ * cellHeight_; }
    // The kitty images held, and the sixel pixels drawn since the last erase.
    std::size_t kittyImages() const { return images_.size(); }
    std::size_t sixelPixels() const;

  private:
    struct Placement {
        int column = 0, row = 0;
        int columns = 0, rows = 0;  // stretched over these cells (0: its own size)
        int z = 0;
    };
    struct Image {
        std::vector<RgbaImage> frames;
        bool placed = false;
        Placement placement;
    };

    void csi(std::string_view parameters, char final);
    void kitty(std::string_view body);
    void kittyCommand(const std::map<char, std::string>& keys, const std::string& data);
    void sixel(std::string_view body);

    int columns_, rows_, cellWidth_, cellHeight_;
    int cursorRow_ = 0, cursorColumn_ = 0;
    platform::Rgb background_{};  // of the cells, as the last erase left them
    platform::Rgb pen_{};
    bool penSet_ = false;
    std::vector<platform::Rgb> sixels_;  // sixel pixels over the cells
    std::vector<bool> sixelSet_;
    std::map<int, Image> images_;
    // A kitty command cut into chunks, gathered.
    std::map<char, std::string> pendingKeys_;
    std::string pendingData_;
    bool pending_ = false;
    std::string problems_;
    std::string unfinished_;  // feedPart's: the start of a sequence yet to end
};

}  // namespace oxu::test
