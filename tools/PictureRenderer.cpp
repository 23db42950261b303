#include "tools/PictureRenderer.h"

#include <array>

namespace oxu::tools {

ScreenSnapshot pictureScreen(const ScreenCells& cells) {
    ScreenSnapshot screen;
    screen.cells.assign(cells.begin(), cells.end());
    screen.cursorShape = {0x20, 0x00};  // bit 5: no cursor
    return screen;
}

void drawCell(IndexImage& image, int row, int column, const TextCell& cell, const Cp437Font& font,
              const platform::BlinkPhase& phase) {
    const platform::CellColours colours = platform::decodeAttribute(cell.attribute);
    const std::uint8_t foreground = colours.shownForeground(phase);
    const GlyphBitmap& glyph = font[cell.glyph];
    const int left = (column - 1) * glyphWidth;
    const int top = (row - 1) * glyphHeight;
    for (int y = 0; y < glyphHeight; ++y) {
        for (int x = 0; x < glyphWidth; ++x) {
            const bool lit = (glyph[std::size_t(y)] >> (glyphWidth - 1 - x)) & 1;
            image.set(left + x, top + y, lit ? foreground : colours.background);
        }
    }
}

IndexImage drawIndices(const ScreenSnapshot& screen, const Cp437Font& font) {
    IndexImage image(renderedWidth, renderedHeight);
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            const TextCell* cell = screen.cell(row - 1, column - 1);
            drawCell(image, row, column, cell ? *cell : TextCell{}, font, screen.blink);
        }
    if (const std::optional<ShownCursor> cursor = shownCursor(screen))
        drawCursor(image, screen, *cursor);
    return image;
}

std::optional<ShownCursor> shownCursor(const ScreenSnapshot& screen) {
    if (!screen.blink.cursorShown) return std::nullopt;
    const std::optional<platform::CursorLines> lines = platform::cursorLinesOf(screen.cursorShape);
    if (!lines) return std::nullopt;
    return ShownCursor{screen.cursor.row + 1, screen.cursor.column + 1, *lines};
}

void drawCursor(IndexImage& image, const ScreenSnapshot& screen, const ShownCursor& cursor) {
    const TextCell* cell = screen.cell(cursor.row - 1, cursor.column - 1);
    if (!cell || cursor.row > screenRows || cursor.column > screenColumns) return;
    const std::uint8_t foreground = platform::cursorColourIndex(cell->attribute, screen.palette);
    const int left = (cursor.column - 1) * glyphWidth;
    const int top = (cursor.row - 1) * glyphHeight;
    for (int y = cursor.lines.first; y <= cursor.lines.last && y < glyphHeight; ++y)
        for (int x = 0; x < glyphWidth; ++x)
            image.set(left + x, top + y, foreground);
}

RgbImage colourImage(const IndexImage& indices, const PaletteRegisters& palette, int scale) {
    std::array<Rgb, 16> colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = platform::egaToRgb(palette[i]);
    RgbImage image(indices.width() * scale, indices.height() * scale);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* source = indices.row(y / scale);
        for (int x = 0; x < image.width(); ++x)
            image.set(x, y, colours[source[x / scale] & 0x0F]);
    }
    return image;
}

RgbImage renderScreen(const ScreenSnapshot& screen, const Cp437Font& font, int scale) {
    return colourImage(drawIndices(screen, font), screen.palette, scale);
}

}  // namespace oxu::tools
