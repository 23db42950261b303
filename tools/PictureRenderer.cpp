#include "tools/PictureRenderer.h"

#include <array>

namespace oxu::tools {

ScreenSnapshot pictureScreen(const ScreenCells& cells) {
    ScreenSnapshot screen;
    screen.cells.assign(cells.begin(), cells.end());
    screen.cursorShape = {0x20, 0x00};  // bit 5: no cursor
    return screen;
}

RgbImage colourImage(const platform::VgaRaster& raster, const PaletteRegisters& palette,
                     int scale) {
    const std::array<Rgb, 16> colours = platform::registerColours(palette);
    RgbImage image(raster.width() * scale, raster.height() * scale);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* source = raster.row(y / scale);
        for (int x = 0; x < image.width(); ++x)
            image.set(x, y, colours[source[x / scale] & 0x0F]);
    }
    return image;
}

RgbImage renderScreen(const ScreenSnapshot& screen, const Cp437Font& font, int scale) {
    platform::VgaRaster raster(font);
    raster.draw(screen);
    return colourImage(raster, screen.palette, scale);
}

}  // namespace oxu::tools
