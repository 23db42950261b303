// oxu-artc: compiles the artwork's text layers into the picture file the intro loads.
//   oxu-artc GLYPHS FOREGROUND BACKGROUND OUT
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <vector>

#include "tools/ArtSource.h"
#include "tools/PictureFile.h"
#include "tools/ToolError.h"

namespace {

// Writes beside the target and renames, so a failed run never leaves a partial file.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) throw oxu::tools::ToolError(temporary.string() + ": cannot write");
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw oxu::tools::ToolError(path.string() + ": cannot write");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: oxu-artc GLYPHS FOREGROUND BACKGROUND OUT\n"
                     "  GLYPHS      25 lines of 80 code page 437 glyphs in UTF-8\n"
                     "  FOREGROUND  25 lines of 80 hex digits, the foreground indices\n"
                     "  BACKGROUND  25 lines of 80 hex digits, the background indices\n"
                     "  OUT         the picture file to write (4007 bytes)\n";
        return 2;
    }
    try {
        using namespace oxu::tools;
        const ArtLayers layers{readArtLayer(argv[1]), readArtLayer(argv[2]), readArtLayer(argv[3])};
        writeFile(argv[4], encodePicture(compileArt(layers)));
    } catch (const oxu::tools::ToolError& error) {
        std::cerr << "oxu-artc: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
