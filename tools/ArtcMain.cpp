// oxu-artc: compiles the artwork's text layers into the picture file the intro loads.
//   oxu-artc GLYPHS FOREGROUND BACKGROUND OUT
#include <iostream>

#include "fatal/ExitCode.h"
#include "tools/ArtSource.h"
#include "tools/OutputFile.h"
#include "tools/PictureFile.h"
#include "tools/ToolError.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: oxu-artc GLYPHS FOREGROUND BACKGROUND OUT\n"
                     "  GLYPHS      25 lines of 80 code page 437 glyphs in UTF-8\n"
                     "  FOREGROUND  25 lines of 80 hex digits, the foreground indices\n"
                     "  BACKGROUND  25 lines of 80 hex digits, the background indices\n"
                     "  OUT         the picture file to write (4007 bytes)\n";
        return oxu::exitcode::badArgument;
    }
    try {
        using namespace oxu::tools;
        const ArtLayers layers{readArtLayer(argv[1]), readArtLayer(argv[2]), readArtLayer(argv[3])};
        writeOutputFile(argv[4], encodePicture(compileArt(layers)));
    } catch (const oxu::tools::ToolError& error) {
        std::cerr << "oxu-artc: " << error.what() << "\n";
        return oxu::exitcode::failure;
    }
    return oxu::exitcode::success;
}
