// The tools' output files, written so that no file but the one named can be changed,
// whoever runs the tool and whoever else may write in the output's folder.
//
// A regular file (or none yet) is replaced whole: the bytes go to a temporary file
// created exclusively, following no link, in the output's folder, which is then renamed
// over the output, so a failed write leaves the old file as it was. A FIFO or a
// character device (a terminal, /dev/null, /dev/full), and a link to one (/dev/stdout),
// is written directly and never replaced. A link to anything else is not followed: the
// tool would change a file it was not given. A directory, a block device and a socket
// are refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "tools/ToolError.h"

namespace oxu::tools {

// A file that cannot be written is a ToolError naming it ("PATH: cannot write: WHY").
void writeOutputFile(const std::filesystem::path& path, std::string_view bytes);
void writeOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// An output that is an input of the same command (by that name, a link or another name
// of the same file) is refused before anything is made: a ToolError naming both.
void refuseOutputThatIsInput(const std::filesystem::path& output,
                             const std::filesystem::path& input);

}  // namespace oxu::tools
