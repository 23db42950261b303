// The command line of oxu-intro, looked at before the intro runs. The intro itself reads
// no command line: a run without arguments is the intro; --help and --version answer
// and end; anything else is refused with one line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fatal/ExitCode.h"

namespace oxu::command {

enum class IntroAction : std::uint8_t { Run, Help, Version, Refuse };

struct IntroOptions {
    IntroAction action = IntroAction::Run;
    std::string error;  // for Refuse: the one line naming the fault
};

// The words after the program's name in main's argv (none when argv is empty).
std::vector<std::string_view> wordsAfterName(int argc, const char* const* argv);

// args are the words after the program's name. The first --help (-h) or --version
// decides; a word before it that is neither refuses the command line.
IntroOptions parseIntroOptions(std::span<const std::string_view> args);

std::string introHelp();
std::string introVersion();

// The answer to a command line that asks for something other than a run: the help or
// the version for standard output, or the fault for standard error, and the exit code.
struct IntroAnswer {
    int exitCode = exitcode::success;
    std::string text;
    bool toStandardError = false;
};

// None for a run.
std::optional<IntroAnswer> answerIntroOptions(std::span<const std::string_view> args);

}  // namespace oxu::command
