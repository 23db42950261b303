#include "tools/UnifontFont.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/pc/Cp437.h"
#include "tools/CodePointName.h"
#include "tools/ToolError.h"
#include "tools/ToolFiles.h"

namespace oxu::tools {
namespace {

std::optional<std::uint32_t> parseHex(std::string_view digits) {
    // Eight digits fill the 32 bits exactly, so the shifts below never push a set bit out.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return std::nullopt;
        // "1F" gives 1, then 1 << 4 | 15 = 31.
        value = value << 4 | std::uint32_t(digit);
    }
    return value;
}

std::optional<FontGlyph> parseBitmap(std::string_view digits) {
    FontGlyph glyph;
    if (digits.size() == 32) {
        glyph.width = 8;
    } else if (digits.size() == 64) {
        glyph.width = 16;
    } else {
        return std::nullopt;
    }
    // A hex digit holds four pixels: 2 digits a row at width 8, 4 at width 16. Row 3 of a narrow
    // glyph is thus digits 6 and 7.
    const std::size_t perRow = std::size_t(glyph.width / 4);
    for (std::size_t row = 0; row < glyphHeight; ++row) {
        const std::optional<std::uint32_t> bits = parseHex(digits.substr(row * perRow, perRow));
        if (!bits) return std::nullopt;
        glyph.rows[row] = std::uint16_t(*bits);
    }
    return glyph;
}

}  // namespace

UnifontFont UnifontFont::parse(std::string_view hexText, std::string_view sourceName) {
    UnifontFont font;
    int lineNumber = 0;
    while (!hexText.empty()) {
        const std::size_t end = hexText.find('\n');
        std::string_view line = hexText.substr(0, end);
        // The last line may lack its newline; then everything left is consumed, which ends the
        // loop.
        hexText.remove_prefix(end == std::string_view::npos ? hexText.size() : end + 1);
        // Counted before blank lines are skipped, so an error gives the line's real place in the
        // text.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;

        const std::size_t colon = line.find(':');
        const std::optional<std::uint32_t> codePoint =
            colon == std::string_view::npos ? std::nullopt : parseHex(line.substr(0, colon));
        // A code point exists only if a colon was found, so colon + 1 is a valid start here.
        const std::optional<FontGlyph> glyph =
            codePoint ? parseBitmap(line.substr(colon + 1)) : std::nullopt;
        if (!glyph)
            throw ToolError(std::string(sourceName) + ":" + std::to_string(lineNumber) +
                            ": not a glyph line of the form XXXX:BITMAP");
        // If a code point occurs twice, the later line wins.
        font.glyphs_[char32_t(*codePoint)] = *glyph;
    }
    return font;
}

UnifontFont UnifontFont::load(const std::filesystem::path& path) {
    return parse(readInputFile(path, "the font"), path.string());
}

std::filesystem::path UnifontFont::defaultPath() {
    const char* chosen = std::getenv("OXU_FONT");
    // A variable set to nothing counts as unset.
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return "/usr/share/unifont/unifont.hex";
}

// The pointer leads into the map, so it must not outlive this font.
const FontGlyph* UnifontFont::find(char32_t codePoint) const {
    const auto found = glyphs_.find(codePoint);
    return found == glyphs_.end() ? nullptr : &found->second;
}

Cp437Font UnifontFont::cp437Font() const {
    Cp437Font bitmaps{};
    for (int byte = 0; byte < 256; ++byte) {
        // These bytes keep the zeroed rows from the initialisation and are not looked up, so the
        // font may lack them.
        if (byte == 0x00 || byte == 0x20 || byte == 0xFF) continue;
        const char32_t codePoint = platform::cp437ToUnicode(std::uint8_t(byte));
        const FontGlyph* glyph = find(codePoint);
        if (glyph == nullptr || glyph->width != glyphWidth)
            throw ToolError("the font has no " + std::to_string(glyphWidth) + "-pixel glyph for " +
                            codePointName(codePoint) + " (code page 437 byte " +
                            std::to_string(byte) + ")");
        // The width check above leaves only glyphs whose rows came from two hex digits, at most
        // FFh, so the cast loses no pixels.
        for (std::size_t row = 0; row < glyphHeight; ++row)
            bitmaps[std::size_t(byte)][row] = std::uint8_t(glyph->rows[row]);
    }
    return bitmaps;
}

}  // namespace oxu::tools
