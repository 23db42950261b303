// Whole files in and out for the tools; a file that cannot be read or written is a
// ToolError naming it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace oxu::tools {

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);

// Writes beside the target and renames, so a failed write never leaves a partial file.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace oxu::tools
