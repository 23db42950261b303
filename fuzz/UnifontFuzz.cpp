// The Unifont parser on any text: a malformed line is a ToolError naming its line; a
// font that parses gives code page 437 glyphs or a ToolError naming the one it lacks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tools/ToolError.h"
#include "tools/UnifontFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace oxu::tools;
    try {
        const UnifontFont font = UnifontFont::parse(text, "font.hex");
        for (char32_t c = 0; c < 0x80; ++c)
            if (const FontGlyph* glyph = font.find(c))
                if (glyph->width != 8 && glyph->width != 16) {
                    std::fprintf(stderr, "unifont: a glyph %d pixels wide\n", glyph->width);
                    std::abort();
                }
        font.cp437Font();
    } catch (const ToolError& error) {
        if (std::string_view(error.what()).empty()) {
            std::fprintf(stderr, "unifont: a fault without a message\n");
            std::abort();
        }
    }
    return 0;
}
