#include "CanvasCells.h"

#include "Base64.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace oxu::webtest {
Rgb CanvasPixels::at(int row, int column, int x, int y) const {
    const auto held = std::find(rows.begin(), rows.end(), row);
    if (held == rows.end()) throw std::out_of_range("row " + std::to_string(row) + " not read");
    const int px = (column - firstColumn) * cellWidth + x;
    const int py = int(held - rows.begin()) * cellHeight + y;
    const std::size_t i = (std::size_t(py) * std::size_t(width) + std::size_t(px)) * 4;
    return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
}

bool dotLit(const tools::Cp437Font& font, std::uint8_t glyph, int x, int y) {
    const std::uint8_t line = font[glyph][std::size_t(y)];
    if (x < 8) return (line >> (7 - x)) & 1;
    return glyph >= 0xC0 && glyph <= 0xDF && (line & 1);
}

CanvasPixels readRows(Tab& page, const std::vector<int>& rows, int firstColumn, int columns) {
    std::string list;
    for (const int row : rows) {
        if (!list.empty()) list += ',';
        list += std::to_string(row);
    }
    const Json image = page.evaluate(
        "(() => {"
        "  const canvas = document.getElementById('screen');"
        "  const context = canvas.getContext('2d');"
        "  let text = '';"
        "  for (const row of [" +
        list +
        "]) {"
        "    const data = context.getImageData(" +
        std::to_string(firstColumn * cellWidth) + ", row * " + std::to_string(cellHeight) + ", " +
        std::to_string(columns * cellWidth) + ", " + std::to_string(cellHeight) +
        ").data;"
        "    for (let i = 0; i < data.length; i += 0x8000)"
        "      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));"
        "  }"
        "  return btoa(text);"
        "})()");
    CanvasPixels pixels;
    pixels.width = columns * cellWidth;
    pixels.firstColumn = firstColumn;
    pixels.rows = rows;
    const std::string bytes = decodeBase64(image);
    pixels.rgba.assign(bytes.begin(), bytes.end());
    if (pixels.rgba.size() != std::size_t(pixels.width) * rows.size() * cellHeight * 4)
        throw BrowserError("the canvas gave " + std::to_string(pixels.rgba.size()) + " bytes");
    return pixels;
}

CanvasPixels readCanvas(Tab& page, int firstRow, int rows) {
    std::vector<int> list;
    for (int row = firstRow; row < firstRow + rows; ++row)
        list.push_back(row);
    return readRows(page, list);
}

CellGlyph glyphOn(const CanvasPixels& pixels, int row, int column, Rgb background,
                  const tools::Cp437Font& font) {
    CellGlyph result;
    std::array<std::array<bool, cellWidth>, cellHeight> lit{};
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
            const Rgb c = pixels.at(row, column, x, y);
            if (c == background) continue;
            if (result.foreground && *result.foreground != c) return {};  // three colours
            result.foreground = c;
            lit[std::size_t(y)][std::size_t(x)] = true;
        }
    }
    if (!result.foreground) {
        result.glyph = ' ';
        return result;
    }
    const auto shows = [&](int glyph) {
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                if (dotLit(font, std::uint8_t(glyph), x, y) != lit[std::size_t(y)][std::size_t(x)])
                    return false;
        return true;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int glyph = 0; glyph < 256; ++glyph) {
            const bool printable = glyph >= 0x20 && glyph < 0x7F;
            if (printable != (pass == 0)) continue;
            if (shows(glyph)) {
                result.glyph = std::uint8_t(glyph);
                return result;
            }
        }
    }
    return result;
}

std::string rowText(const CanvasPixels& pixels, int row, int first, int last, Rgb background,
                    const tools::Cp437Font& font) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        const CellGlyph cell = glyphOn(pixels, row, column, background, font);
        text += cell.glyph ? char(*cell.glyph) : '?';
    }
    return text;
}

bool cellIs(const CanvasPixels& pixels, int row, int column, Rgb colour) {
    for (int y = 0; y < cellHeight; ++y)
        for (int x = 0; x < cellWidth; ++x)
            if (pixels.at(row, column, x, y) != colour) return false;
    return true;
}

}  // namespace oxu::webtest
