/*
 * Reads a PNG through libpng's simplified interface and copies it pixel by pixel into an RgbImage,
 * giving nothing if either reading step fails.
 */
#include "PngReading.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace oxu::tools {

std::optional<RgbImage> readPng(const std::filesystem::path& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    // The format must be set before the size is taken, since PNG_IMAGE_SIZE depends on it: 3 bytes
    // a pixel here, with no padding between rows.
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    RgbImage image(int(png.width), int(png.height));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::size_t i = (std::size_t(y) * png.width + std::size_t(x)) * 3;
            image.set(x, y, Rgb{bytes[i], bytes[i + 1], bytes[i + 2]});
        }
    return image;
}

}  // namespace oxu::tools
