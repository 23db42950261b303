// The command line of the recording commands (snapshot, gif, webp, cast): options in the
// form "--name VALUE" or "--name=VALUE", then the output file. Parsing decides only;
// it reads and runs nothing.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/Hundredths.h"
#include "tools/IntroRecording.h"

namespace oxu::tools {

enum class RecordCommand : std::uint8_t { Snapshot, Gif, Webp, Cast };

// The recording commands as the command line names them, in the order the recorder's
// help lists them.
struct RecordCommandName {
    RecordCommand command;
    std::string_view name;
    std::string_view summary;  // the line of the recorder's help
};
inline constexpr std::array<RecordCommandName, 4> recordCommands = {{
    {RecordCommand::Snapshot, "snapshot", "the screen at one moment of the run, as a PNG"},
    {RecordCommand::Gif, "gif", "the whole run as an animated GIF"},
    {RecordCommand::Webp, "webp",
     "the whole run as an animated WebP, lossless, a fifth of the GIF's size"},
    {RecordCommand::Cast, "cast", "the whole run as an asciicast v2 terminal recording"},
}};

std::string_view commandName(RecordCommand command);
// The recording command a word names; none when it names none.
std::optional<RecordCommand> recordCommandNamed(std::string_view word);
// The text of "oxu-record COMMAND --help".
std::string commandHelp(RecordCommand command);

// Moments and the Esc time lie within this far from the start of the run.
inline constexpr Hundredths longestRun{3600 * 100};
inline constexpr int largestScale = 8;

struct RecordArguments {
    bool help = false;  // --help: nothing else is looked at
    std::optional<std::filesystem::path> picture;
    bool noPicture = false;  // --no-picture: the run finds no picture file
    Hundredths esc = defaultEsc;
    Hundredths at;      // snapshot only, where it is required
    int scale = 1;      // snapshot, gif and webp
    bool loop = false;  // gif and webp
    std::filesystem::path output;
};

struct ParsedArguments {
    RecordArguments arguments;
    std::string error;  // empty when the arguments are good: else one line naming the fault
};

// args are the words after the command's name.
ParsedArguments parseRecordArguments(RecordCommand command, std::span<const std::string> args);

}  // namespace oxu::tools
