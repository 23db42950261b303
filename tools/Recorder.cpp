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

void usage(std::ostream& to) {
    to << "usage: oxu-record COMMAND [OPTIONS] OUT\n"
          "       oxu-record COMMAND --help\n"
          "       oxu-record --help | --version\n"
          "Records the intro, run on a simulated PC with an exact clock.\n"
          "Commands:\n";
    const auto line = [&to](std::string_view name, std::string_view summary) {
        to << "  " << name << std::string(10 - name.size(), ' ') << summary << "\n";
    };
    for (const RecordCommandName& command : recordCommands)
        line(command.name, command.summary);
    line(pictureCommandName, pictureCommandSummary);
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
    if (const auto command = recordCommandNamed(first))
        return runRecordCommand(*command, rest, out, err);
    if (first == pictureCommandName) {
        if (rest.size() == 1 && (rest[0] == "--help" || rest[0] == "-h")) {
            out << pictureCommandHelp();
            return exitcode::success;
        }
        return runPictureCommand(rest, err);
    }
    err << "oxu-record: unknown command " << quotedWord(first) << " (see oxu-record --help)\n";
    return exitcode::badArgument;
}

}  // namespace oxu::tools
