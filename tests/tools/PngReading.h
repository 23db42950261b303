// Reads a PNG back as 8-bit RGB, so tests can check what the tools wrote.
#pragma once

#include <filesystem>
#include <optional>

#include "tools/RgbImage.h"

namespace oxu::tools {

std::optional<RgbImage> readPng(const std::filesystem::path& path);

}  // namespace oxu::tools
