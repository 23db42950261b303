#include "tools/PictureCommand.h"

#include "tools/PictureFile.h"
#include "tools/PictureRenderer.h"
#include "tools/PngWriter.h"
#include "tools/ToolError.h"
#include "tools/ToolFiles.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {

int runPictureCommand(std::span<const std::string> args, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: oxu-record picture FILE OUT.png\n";
        return 2;
    }
    try {
        const DecodedPicture picture = decodePicture(readFileBytes(args[0]));
        if (picture.bytesPresent < picture.bytesAnnounced)
            err << "oxu-record: " << printable(args[0]) << ": warning: header announces "
                << picture.bytesAnnounced << " bytes, the file holds " << picture.bytesPresent
                << "\n";
        const Cp437Font font = UnifontFont::load(UnifontFont::defaultPath()).cp437Font();
        writePng(args[1], renderScreen(picture.cells, font));
    } catch (const UnfitInputFile& error) {
        err << "oxu-record: " << error.what() << "\n";
        return 2;
    } catch (const ToolError& error) {
        err << "oxu-record: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace oxu::tools
