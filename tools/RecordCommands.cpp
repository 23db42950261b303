#include "tools/RecordCommands.h"

#include "fatal/ExitCode.h"
#include "intro/PictureFileName.h"
#include "platform/posix/InstalledFiles.h"
#include "tools/AnimatedWebp.h"
#include "tools/CastRecording.h"
#include "tools/GifAnimation.h"
#include "tools/IntroRecording.h"
#include "tools/OutputFile.h"
#include "tools/PngWriter.h"
#include "tools/Snapshot.h"
#include "tools/ToolError.h"
#include "tools/ToolFiles.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {
namespace {

// The run's input: the picture file's bytes, or none, so that the intro meets a missing
// picture as it would on a disk without it: when asked to, or when the shipped picture is
// not there. A picture named on the command line that cannot be read, and any picture
// that is no regular file or too large, is a bad argument (UnfitInputFile).
RunSettings runSettings(const RecordArguments& arguments, std::ostream& err) {
    RunSettings settings;
    settings.esc = arguments.esc;
    if (arguments.noPicture) return settings;
    if (arguments.picture) {
        try {
            settings.picture = readFileBytes(*arguments.picture);
        } catch (const ToolError& error) {
            throw UnfitInputFile(error.what());
        }
        return settings;
    }
    try {
        settings.picture = readFileBytes(defaultPicturePath());
    } catch (const UnfitInputFile&) {
        throw;
    } catch (const ToolError& error) {
        err << "oxu-record: " << error.what() << ": recording the intro without its picture\n";
    }
    return settings;
}

// The files the command reads, which its output must not replace.
void refuseOutputThatIsAnInput(RecordCommand command, const RecordArguments& arguments) {
    if (arguments.picture) refuseOutputThatIsInput(arguments.output, *arguments.picture);
    if (!arguments.picture && !arguments.noPicture)
        refuseOutputThatIsInput(arguments.output, defaultPicturePath());
    if (command != RecordCommand::Cast)
        refuseOutputThatIsInput(arguments.output, UnifontFont::defaultPath());
}

void writeRecording(RecordCommand command, const RecordArguments& arguments, const RecordedRun& run,
                    const Cp437Font& font) {
    switch (command) {
        case RecordCommand::Snapshot:
            writePng(arguments.output, snapshotAt(run, arguments.at, font, arguments.scale));
            return;
        case RecordCommand::Gif:
            writeOutputFile(arguments.output,
                            animatedGif(run, font, {arguments.scale, arguments.loop}));
            return;
        case RecordCommand::Cast:
            writeOutputFile(arguments.output, castText(run));
            return;
        case RecordCommand::Webp:
            writeOutputFile(arguments.output,
                            animatedWebp(run, font, {arguments.scale, arguments.loop}));
            return;
    }
}

}  // namespace

std::filesystem::path defaultPicturePath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path name(intro::pictureFileName);
    const std::filesystem::path beside =
        (error ? std::filesystem::path() : self.parent_path()) / name;
    if (std::filesystem::exists(beside, error)) return beside;
    const auto data = platform::installedDataDirectory();
    return data ? std::filesystem::path(*data) / name : beside;
}

int runRecordCommand(RecordCommand command, std::span<const std::string> args, std::ostream& out,
                     std::ostream& err) {
    const std::string prefix = "oxu-record " + std::string(commandName(command)) + ": ";
    const ParsedArguments parsed = parseRecordArguments(command, args);
    if (parsed.arguments.help) {
        out << commandHelp(command);
        return exitcode::success;
    }
    if (!parsed.error.empty()) {
        err << prefix << parsed.error << " (see oxu-record " << commandName(command)
            << " --help)\n";
        return exitcode::badArgument;
    }
    const RecordArguments& arguments = parsed.arguments;
    try {
        refuseOutputThatIsAnInput(command, arguments);
    } catch (const ToolError& error) {
        err << prefix << error.what() << "\n";
        return exitcode::badArgument;
    }

    Cp437Font font{};
    RecordedRun run;
    try {
        const RunSettings settings = runSettings(arguments, err);
        if (command != RecordCommand::Cast)
            font = UnifontFont::load(UnifontFont::defaultPath()).cp437Font();
        run = recordIntro(settings);
    } catch (const UnfitInputFile& error) {
        err << prefix << error.what() << "\n";
        return exitcode::badArgument;
    } catch (const ToolError& error) {
        err << prefix << error.what() << "\n";
        return exitcode::failure;
    }
    try {
        writeRecording(command, arguments, run, font);
    } catch (const ToolError& error) {
        err << prefix << error.what() << "\n";
        return exitcode::badArgument;
    }
    return exitcode::success;
}

}  // namespace oxu::tools
