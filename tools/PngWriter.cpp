#include "tools/PngWriter.h"

#include <png.h>

#include <cstring>
#include <string>

#include "tools/OutputFile.h"
#include "tools/ToolError.h"

namespace oxu::tools {

std::vector<std::uint8_t> pngBytes(const RgbImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width());
    png.height = png_uint_32(image.height());
    png.format = PNG_FORMAT_RGB;
    const auto write = [&](void* memory, png_alloc_size_t* size) {
        return png_image_write_to_memory(&png, memory, size, 0, image.bytes().data(),
                                         png_int_32(image.width() * 3), nullptr);
    };
    // Asked first for the size it needs, then written.
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> bytes;
    if (write(nullptr, &size)) {
        bytes.resize(size);
        if (!write(bytes.data(), &size)) size = 0;
        bytes.resize(size);
    }
    const std::string message = png.message;
    png_image_free(&png);
    if (bytes.empty()) throw ToolError("cannot make the PNG: " + message);
    return bytes;
}

void writePng(const std::filesystem::path& path, const RgbImage& image) {
    writeOutputFile(path, pngBytes(image));
}

}  // namespace oxu::tools
