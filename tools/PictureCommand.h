// "oxu-record picture FILE OUT.png": renders a picture file as the screen shows it.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace oxu::tools {

// The command beside the recordings, as the command line names it, and its line of the
// recorder's help.
inline constexpr std::string_view pictureCommandName = "picture";
inline constexpr std::string_view pictureCommandSummary = "a picture file (80x25 cells) as a PNG";

// The text of "oxu-record picture --help".
std::string pictureCommandHelp();

// args are the words after "picture". Returns the process exit code: 0 done, 1 no font
// to draw with, 2 a bad argument (a missing, unreadable or wrong input file, an output
// that cannot be written), with one line naming it. Messages go to err.
int runPictureCommand(std::span<const std::string> args, std::ostream& err);

}  // namespace oxu::tools
