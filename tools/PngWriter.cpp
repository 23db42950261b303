#include "tools/PngWriter.h"

#include <png.h>

#include <cstring>
#include <string>

#include "tools/ToolError.h"

namespace oxu::tools {

void writePng(const std::filesystem::path& path, const RgbImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width());
    png.height = png_uint_32(image.height());
    png.format = PNG_FORMAT_RGB;
    const int written = png_image_write_to_file(&png, path.c_str(), 0, image.bytes().data(),
                                                png_int_32(image.width() * 3), nullptr);
    const std::string message = png.message;
    png_image_free(&png);
    if (!written) throw ToolError(path.string() + ": cannot write PNG: " + message);
}

}  // namespace oxu::tools
