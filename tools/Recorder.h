// The oxu-record command line: "--help", "--version", and one command with its words.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace oxu::tools {

// args are the words after the program's name. Returns the exit code.
int runRecorder(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace oxu::tools
