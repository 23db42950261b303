// Saves an RGB image as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/RgbImage.h"

namespace oxu::tools {

// The PNG file's bytes.
std::vector<std::uint8_t> pngBytes(const RgbImage& image);

// A file that cannot be written is a ToolError.
void writePng(const std::filesystem::path& path, const RgbImage& image);

}  // namespace oxu::tools
