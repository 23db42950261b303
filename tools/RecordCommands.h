// "oxu-record snapshot|gif|webp|cast ...": runs the intro on the simulated PC and writes
// one recording of it.
#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string>

#include "tools/RecordArguments.h"

namespace oxu::tools {

// The shipped picture file beside the running executable (in the build tree),
// else the one in its installed data folder.
std::filesystem::path defaultPicturePath();

// args are the words after the command's name. Returns the exit code: 0 done, 1 the
// recording could not be made (no font, a run that did not end), 2 a bad argument or
// an output file that cannot be written. Help goes to out, messages to err.
int runRecordCommand(RecordCommand command, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err);

}  // namespace oxu::tools
