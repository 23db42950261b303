#include "tools/PictureRenderer.h"

#include <array>

namespace oxu::tools {

void drawCell(IndexImage& image, int row, int column, const PictureCell& cell,
              const Cp437Font& font, BlinkPhase phase) {
    const std::uint8_t background = (cell.attribute >> 4) & 0x07;
    const bool hidden = (cell.attribute & 0x80) != 0 && phase == BlinkPhase::Hidden;
    const std::uint8_t foreground = hidden ? background : cell.attribute & 0x0F;
    const GlyphBitmap& glyph = font[cell.glyph];
    const int left = (column - 1) * glyphWidth;
    const int top = (row - 1) * glyphHeight;
    for (int y = 0; y < glyphHeight; ++y) {
        for (int x = 0; x < glyphWidth; ++x) {
            const bool lit = (glyph[std::size_t(y)] >> (glyphWidth - 1 - x)) & 1;
            image.set(left + x, top + y, lit ? foreground : background);
        }
    }
}

IndexImage drawIndices(const ScreenCells& cells, const Cp437Font& font, BlinkPhase phase) {
    IndexImage image(renderedWidth, renderedHeight);
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            drawCell(image, row, column, cells[cellIndex(row, column)], font, phase);
    return image;
}

void drawCursor(IndexImage& image, const ScreenCells& cells, const PaletteRegisters& palette,
                const ShownCursor& cursor) {
    if (cursor.row < 1 || cursor.row > screenRows || cursor.column < 1 ||
        cursor.column > screenColumns)
        return;
    const std::uint8_t foreground =
        platform::cursorColourIndex(cells[cellIndex(cursor.row, cursor.column)].attribute, palette);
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

RgbImage renderScreen(const ScreenCells& cells, const Cp437Font& font,
                      const PaletteRegisters& palette, BlinkPhase phase, int scale) {
    return colourImage(drawIndices(cells, font, phase), palette, scale);
}

}  // namespace oxu::tools
