// The artwork compiler on any three text layers (the input split at its first two NUL
// bytes): a fault is a ToolError naming its layer, line and column; a screen that
// compiles goes into a picture file that reads back as the same screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/ArtSource.h"
#include "tools/ToolError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string layers[3];
    for (int k = 0; k < 2; ++k) {
        const std::size_t nul = rest.find('\0');
        layers[k] = std::string(rest.substr(0, nul));
        rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
    }
    layers[2] = std::string(rest);
    using namespace oxu::tools;
    const ArtLayers art{{"glyphs", layers[0]}, {"fg", layers[1]}, {"bg", layers[2]}};
    try {
        const ScreenCells cells = compileArt(art);
        if (decodePicture(encodePicture(cells)).cells != cells) {
            std::fprintf(stderr, "art source: the picture reads back otherwise\n");
            std::abort();
        }
    } catch (const ToolError& error) {
        const std::string_view message = error.what();
        if (!message.starts_with("glyphs:") && !message.starts_with("fg:") &&
            !message.starts_with("bg:")) {
            std::fprintf(stderr, "art source: a fault that names no layer: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
