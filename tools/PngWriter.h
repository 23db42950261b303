// Saves an RGB image as an 8-bit RGB PNG file.
#pragma once

#include <filesystem>

#include "tools/RgbImage.h"

namespace oxu::tools {

// A file that cannot be written is a ToolError.
void writePng(const std::filesystem::path& path, const RgbImage& image);

}  // namespace oxu::tools
