#include "tools/PictureRenderer.h"

namespace oxu::tools {

RgbImage renderScreen(const ScreenCells& cells, const Cp437Font& font,
                      const PaletteRegisters& palette) {
    RgbImage image(renderedWidth, renderedHeight);
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const PictureCell& cell = cells[cellIndex(row + 1, column + 1)];
            const Rgb foreground = platform::egaToRgb(palette[cell.attribute & 0x0F]);
            const Rgb background = platform::egaToRgb(palette[(cell.attribute >> 4) & 0x07]);
            const GlyphBitmap& glyph = font[cell.glyph];
            for (int y = 0; y < glyphHeight; ++y) {
                for (int x = 0; x < glyphWidth; ++x) {
                    const bool lit = (glyph[std::size_t(y)] >> (glyphWidth - 1 - x)) & 1;
                    image.set(column * glyphWidth + x, row * glyphHeight + y,
                              lit ? foreground : background);
                }
            }
        }
    }
    return image;
}

}  // namespace oxu::tools
