#include "tools/GifEncoder.h"

#include <gif_lib.h>

#include <array>
#include <memory>

#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

// 32 entries, the smallest power of two past the 16 colours and the transparent index.
constexpr int colourTableSize = 32;

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

ColourMap colourMap(const PaletteRegisters& colours) {
    std::array<GifColorType, colourTableSize> entries{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const platform::Rgb rgb = platform::egaToRgb(colours[i]);
        entries[i] = {rgb.red, rgb.green, rgb.blue};
    }
    return ColourMap(GifMakeMapObject(colourTableSize, entries.data()));
}

[[noreturn]] void fail(int error) {
    throw ToolError(std::string("cannot encode GIF: ") + GifErrorString(error));
}

int appendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), std::size_t(count));
    return count;
}

// A whole GIF stream in memory: the screen descriptor and global colour table, what
// `body` writes, the trailer.
template <typename Body>
std::string stream(int width, int height, const PaletteRegisters& globalColours, Body body) {
    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (!gif) fail(error);
    EGifSetGifVersion(gif, true);
    const ColourMap global = colourMap(globalColours);
    const bool written =
        EGifPutScreenDesc(gif, width, height, 8, 0, global.get()) != GIF_ERROR && body(gif);
    error = gif->Error;
    int closeError = 0;
    if (EGifCloseFile(gif, &closeError) == GIF_ERROR && written) fail(closeError);
    if (!written) fail(error);
    return bytes;
}

}  // namespace

GifEncoder::GifEncoder(int width, int height, const PaletteRegisters& globalColours)
    : width_(width), height_(height), globalColours_(globalColours) {
    headSize_ =
        stream(width_, height_, globalColours_, [](GifFileType*) { return true; }).size() - 1;
}

std::string GifEncoder::head(bool loop) const {
    std::string bytes = stream(width_, height_, globalColours_, [loop](GifFileType* gif) {
        if (!loop) return true;
        // The Netscape application extension: repeat count 0, forever.
        static constexpr char application[] = "NETSCAPE2.0";
        static constexpr std::uint8_t repeat[] = {1, 0, 0};
        return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
               EGifPutExtensionBlock(gif, 11, application) != GIF_ERROR &&
               EGifPutExtensionBlock(gif, 3, repeat) != GIF_ERROR &&
               EGifPutExtensionTrailer(gif) != GIF_ERROR;
    });
    bytes.pop_back();  // the trailer
    return bytes;
}

std::string GifEncoder::image(const GifImage& image) const {
    const std::string bytes = stream(width_, height_, globalColours_, [&](GifFileType* gif) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = image.delay;
        control.TransparentColor = image.transparency ? transparentIndex : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR)
            return false;
        const ColourMap local =
            image.colours == globalColours_ ? nullptr : colourMap(image.colours);
        if (EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, false,
                             local.get()) == GIF_ERROR)
            return false;
        for (int y = 0; y < image.height; ++y) {
            // giflib takes the line as writable, but only reads it.
            auto* line = const_cast<GifPixelType*>(image.pixels.data() +
                                                   std::size_t(y) * std::size_t(image.width));
            if (EGifPutLine(gif, line, image.width) == GIF_ERROR) return false;
        }
        return true;
    });
    return bytes.substr(headSize_, bytes.size() - headSize_ - 1);
}

}  // namespace oxu::tools
