#include "tools/Recorder.h"

#include <array>
#include <string_view>

#include "command/Version.h"
#include "fatal/ExitCode.h"
#include "tools/PictureCommand.h"
#include "tools/RecordCommands.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

struct Command {
    std::string_view name;
    std::string_view summary;
};

constexpr std::array commands = {
    Command{"snapshot", "the screen at one moment of the run, as a PNG"},
    Command{"gif", "the whole run as an animated GIF"},
    Command{"webp", "the whole run as an animated WebP, lossless, a fifth of the GIF's size"},
    Command{"cast", "the whole run as an asciicast v2 terminal recording"},
    Command{"picture", "a picture file (80x25 cells) as a PNG"},
};

constexpr std::string_view pictureHelp =
    "usage: oxu-record picture FILE OUT.png\n"
    "A picture file as the screen shows it right after loading: 8x16 glyphs, 640x400\n"
    "pixels, the default colours.\n";

void usage(std::ostream& to) {
    to << "usage: oxu-record COMMAND [OPTIONS] OUT\n"
          "       oxu-record COMMAND --help\n"
          "       oxu-record --help | --version\n"
          "Records the intro, run on a simulated PC with an exact clock.\n"
          "Commands:\n";
    for (const Command& command : commands)
        to << "  " << command.name << std::string(10 - command.name.size(), ' ') << command.summary
           << "\n";
    to << "\n"
          "Each command's options: oxu-record COMMAND --help. The manual: man 1 oxu-record\n";
}

}  // namespace

int runRecorder(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        usage(err);
        return exitcode::badArgument;
    }
    const std::string_view first = args[0];
    const std::span<const std::string> rest = args.subspan(1);
    if (first == "--help" || first == "-h") {
        usage(out);
        return exitcode::success;
    }
    if (first == "--version") {
        out << "oxu-record " << command::version << "\n";
        return exitcode::success;
    }
    if (first == "snapshot") return runRecordCommand(RecordCommand::Snapshot, rest, out, err);
    if (first == "gif") return runRecordCommand(RecordCommand::Gif, rest, out, err);
    if (first == "cast") return runRecordCommand(RecordCommand::Cast, rest, out, err);
    if (first == "webp") return runRecordCommand(RecordCommand::Webp, rest, out, err);
    if (first == "picture") {
        if (rest.size() == 1 && (rest[0] == "--help" || rest[0] == "-h")) {
            out << pictureHelp;
            return exitcode::success;
        }
        return runPictureCommand(rest, err);
    }
    err << "oxu-record: unknown command " << quotedWord(first) << " (see oxu-record --help)\n";
    return exitcode::badArgument;
}

}  // namespace oxu::tools
