// Plays a GIF back with giflib, so tests can check what the recorder wrote: each
// image's place, delay and colour table, and the picture after each image.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "tools/RgbImage.h"

namespace oxu::tools {

struct GifImageInfo {
    int left = 0, top = 0, width = 0, height = 0;
    int delay = 0;             // hundredths
    int transparent = -1;      // the transparent index, -1 for none
    bool ownColours = false;   // a local colour table
    std::vector<Rgb> colours;  // the table the image's indices go through
};

struct PlayedGif {
    int width = 0, height = 0;
    bool loops = false;  // a Netscape looping extension
    std::vector<GifImageInfo> images;
};

// Calls `shown` after each image with its number and the whole picture as it then
// stands (every image left in place). Nothing when the file does not decode.
std::optional<PlayedGif> playGif(
    const std::filesystem::path& path,
    const std::function<void(std::size_t image, const RgbImage& picture)>& shown = {});

}  // namespace oxu::tools
