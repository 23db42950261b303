#include "tools/ArtSource.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/pc/Cp437.h"
#include "tools/CodePointName.h"
#include "tools/ToolError.h"
#include "tools/ToolFiles.h"

namespace oxu::tools {
namespace {

[[noreturn]] void fail(const ArtLayer& layer, int line, int column, const std::string& what) {
    std::string where = layer.name + ":" + std::to_string(line);
    if (column > 0) where += ":" + std::to_string(column);
    throw ToolError(where + ": " + what);
}

// The layer's lines without their line ends; a final line end is optional and CR LF is
// taken as a line end too.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> checkedLines(const ArtLayer& layer) {
    std::string_view text = layer.text;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
    std::vector<std::string_view> lines = splitLines(text);
    if (lines.size() > std::size_t(screenRows))
        fail(layer, screenRows + 1, 0,
             "too many lines: the picture has " + std::to_string(screenRows) + " rows");
    if (lines.size() < std::size_t(screenRows))
        fail(layer, int(lines.size()), 0,
             "only " + std::to_string(lines.size()) + " lines, expected " +
                 std::to_string(screenRows));
    return lines;
}

// Decodes one UTF-8 character from the front of text, or nothing if it is malformed.
std::optional<char32_t> takeUtf8(std::string_view& text) {
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        text.remove_prefix(1);
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        value = value << 6 | (byte(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    text.remove_prefix(length);
    return value;
}

void checkLength(const ArtLayer& layer, int line, int characters) {
    if (characters > screenColumns)
        fail(layer, line, screenColumns + 1,
             "line is too long: a row has " + std::to_string(screenColumns) + " characters");
    if (characters < screenColumns)
        fail(layer, line, 0,
             "line has " + std::to_string(characters) + " characters, expected " +
                 std::to_string(screenColumns));
}

void readGlyphs(const ArtLayer& layer, ScreenCells& cells) {
    const std::vector<std::string_view> lines = checkedLines(layer);
    for (int row = 1; row <= screenRows; ++row) {
        std::string_view rest = lines[std::size_t(row - 1)];
        int column = 0;
        while (!rest.empty()) {
            ++column;
            const std::optional<char32_t> character = takeUtf8(rest);
            if (!character) fail(layer, row, column, "malformed UTF-8");
            const std::optional<std::uint8_t> glyph = platform::unicodeToCp437(*character);
            if (!glyph) {
                std::string what = codePointName(*character);
                if (*character >= 0x20 && *character != 0x7F)
                    what += " '" + platform::utf8Encode(*character) + "'";
                fail(layer, row, column, what + " has no code page 437 glyph");
            }
            if (column <= screenColumns) cells[cellIndex(row, column)].glyph = *glyph;
        }
        checkLength(layer, row, column);
    }
}

std::optional<std::uint8_t> hexValue(char c) {
    if (c >= '0' && c <= '9') return std::uint8_t(c - '0');
    if (c >= 'A' && c <= 'F') return std::uint8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return std::uint8_t(c - 'a' + 10);
    return std::nullopt;
}

// Puts each cell's digit of a colour layer into the attribute at the given shift.
void readColours(const ArtLayer& layer, int shift, ScreenCells& cells) {
    const std::vector<std::string_view> lines = checkedLines(layer);
    for (int row = 1; row <= screenRows; ++row) {
        const std::string_view line = lines[std::size_t(row - 1)];
        for (std::size_t i = 0; i < line.size() && i < std::size_t(screenColumns); ++i) {
            const std::optional<std::uint8_t> digit = hexValue(line[i]);
            if (!digit) {
                const std::uint8_t byte = std::uint8_t(line[i]);
                std::string shown = "byte " + std::to_string(byte);
                if (byte >= 0x21 && byte < 0x7F) shown.assign({'\'', line[i], '\''});
                fail(layer, row, int(i + 1), shown + " is not a hex colour digit 0-9/A-F");
            }
            TextCell& cell = cells[cellIndex(row, int(i + 1))];
            cell.attribute = std::uint8_t((cell.attribute & ~(0x0F << shift)) | *digit << shift);
        }
        checkLength(layer, row, int(line.size()));
    }
}

}  // namespace

ScreenCells compileArt(const ArtLayers& layers) {
    ScreenCells cells;
    cells.fill(TextCell{0x20, 0x00});
    readGlyphs(layers.glyphs, cells);
    readColours(layers.foreground, 0, cells);
    readColours(layers.background, 4, cells);
    return cells;
}

ArtLayer readArtLayer(const std::string& path) {
    return ArtLayer{path, readInputFile(path)};
}

}  // namespace oxu::tools
