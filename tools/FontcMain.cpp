// oxu-fontc: compiles the font's 256 code page 437 glyphs into the C++ table that the
// programs carry as the character generator's glyphs (platform/pc/Cp437Glyphs.h).
//   oxu-fontc OUT [FONT]   FONT: a .hex font, by default Unifont's (or $OXU_FONT)
#include <filesystem>
#include <iostream>
#include <sstream>

#include "fatal/ExitCode.h"
#include "tools/OutputFile.h"
#include "tools/ToolError.h"
#include "tools/UnifontFont.h"

namespace {

// Two upper-case hex digits.
std::string hex(unsigned value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

std::string tableSource(const oxu::tools::Cp437Font& font, const std::string& fontName) {
    std::ostringstream out;
    out << "// Made by oxu-fontc from " << fontName << ": the 8 x 16 code page 437 glyphs.\n"
        << "#include \"platform/pc/Cp437Glyphs.h\"\n\n"
        << "namespace oxu::platform {\n\n"
        << "const GlyphTable cp437Glyphs = {{\n";
    for (std::size_t glyph = 0; glyph < font.size(); ++glyph) {
        out << "    {{";
        for (std::size_t line = 0; line < font[glyph].size(); ++line)
            out << (line == 0 ? "" : ", ") << "0x" << hex(font[glyph][line]);
        out << "}},  // " << hex(unsigned(glyph)) << "h\n";
    }
    out << "}};\n\n}  // namespace oxu::platform\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: oxu-fontc OUT [FONT]\n"
                     "  OUT   the C++ source to write, the table of the 256 glyphs\n"
                     "  FONT  a .hex font (default: $OXU_FONT, else Debian's Unifont)\n";
        return oxu::exitcode::badArgument;
    }
    try {
        using oxu::tools::UnifontFont;
        const std::filesystem::path font = argc == 3 ? argv[2] : UnifontFont::defaultPath();
        oxu::tools::writeOutputFile(
            argv[1], tableSource(UnifontFont::load(font).cp437Font(), font.filename().string()));
    } catch (const oxu::tools::ToolError& error) {
        std::cerr << "oxu-fontc: " << error.what() << "\n";
        return oxu::exitcode::failure;
    }
    return oxu::exitcode::success;
}
