// Whole input files for the tools; a file that cannot be read is a ToolError naming it.
// (Output files: OutputFile.h.)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ToolError.h"

namespace oxu::tools {

// Far beyond any input of the tools (a picture of 4 KB, Unifont's hex file of 4 MB).
inline constexpr std::uintmax_t largestInputFile = 64 << 20;

// An input named that is no regular file (a directory, a FIFO, a device) or is larger
// than largestInputFile: the fault of the argument or setting that names it, found
// before a byte is read, so that it can neither block nor grow without end.
class UnfitInputFile : public ToolError {
  public:
    using ToolError::ToolError;
};

// The bytes of an input file: a regular file of at most largestInputFile bytes. A file
// that cannot be opened or read is a ToolError naming it ("PATH: cannot open WHAT").
std::string readInputFile(const std::filesystem::path& path, std::string_view what = "");
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);

}  // namespace oxu::tools
