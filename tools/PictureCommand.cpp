#include "tools/PictureCommand.h"

#include "fatal/ExitCode.h"
#include "tools/OutputFile.h"
#include "tools/PictureFile.h"
#include "tools/PictureRenderer.h"
#include "tools/PngWriter.h"
#include "tools/ToolError.h"
#include "tools/ToolFiles.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {
namespace {

std::string usageLine() {
    return "usage: oxu-record " + std::string(pictureCommandName) + " FILE OUT.png\n";
}

}  // namespace

std::string pictureCommandHelp() {
    return usageLine() +
           "A picture file as the screen shows it right after loading: 9x16 cells, 720x400\n"
           "pixels, the default colours.\n";
}

int runPictureCommand(std::span<const std::string> args, std::ostream& err) {
    if (args.size() != 2) {
        err << usageLine();
        return exitcode::badArgument;
    }
    const std::string prefix = "oxu-record " + std::string(pictureCommandName) + ": ";
    // The input must be a readable picture file, and the output writable and none of the
    // files read: else a bad argument, named.
    DecodedPicture picture;
    try {
        refuseOutputThatIsInput(args[1], args[0]);
        refuseOutputThatIsInput(args[1], UnifontFont::defaultPath());
        const std::vector<std::uint8_t> bytes = readFileBytes(args[0]);
        try {
            picture = decodePicture(bytes);
        } catch (const ToolError& error) {
            throw ToolError(args[0] + ": " + error.what());
        }
    } catch (const ToolError& error) {
        err << prefix << error.what() << "\n";
        return exitcode::badArgument;
    }
    if (picture.bytesPresent < picture.bytesAnnounced)
        err << prefix << printable(args[0]) << ": warning: header announces "
            << picture.bytesAnnounced << " bytes, the file holds " << picture.bytesPresent << "\n";
    Cp437Font font;
    try {
        font = UnifontFont::load(UnifontFont::defaultPath()).cp437Font();
    } catch (const ToolError& error) {
        err << prefix << error.what() << "\n";
        return exitcode::failure;
    }
    try {
        writePng(args[1], renderScreen(pictureScreen(picture.cells), font));
    } catch (const ToolError& error) {
        err << prefix << error.what() << "\n";
        return exitcode::badArgument;
    }
    return exitcode::success;
}

}  // namespace oxu::tools
