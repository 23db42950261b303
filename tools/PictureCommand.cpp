#include "tools/PictureCommand.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "tools/PictureFile.h"
#include "tools/PictureRenderer.h"
#include "tools/PngWriter.h"
#include "tools/ToolError.h"
#include "tools/UnifontFont.h"

namespace oxu::tools {
namespace {

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError(path + ": cannot open");
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad()) throw ToolError(path + ": cannot read");
    return bytes;
}

}  // namespace

int runPictureCommand(std::span<const std::string> args, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: oxu-record picture FILE OUT.png\n";
        return 2;
    }
    try {
        const DecodedPicture picture = decodePicture(readBytes(args[0]));
        if (picture.bytesPresent < picture.bytesAnnounced)
            err << "oxu-record: " << args[0] << ": warning: header announces "
                << picture.bytesAnnounced << " bytes, the file holds " << picture.bytesPresent
                << "\n";
        const Cp437Font font = UnifontFont::load(UnifontFont::defaultPath()).cp437Font();
        writePng(args[1], renderScreen(picture.cells, font));
    } catch (const ToolError& error) {
        err << "oxu-record: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace oxu::tools
