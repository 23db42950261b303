/*
 * Decodes a GIF record by record into one picture that keeps every image drawn so far. A graphics
 * control extension comes before the image it describes, so its values wait in a control block
 * until that image is read and are then reset. Each image's indices go through its colour table
 * into the shared picture, and then the caller's function sees the result. A giflib error ends the
 * run with no result, and the file handle closes itself on each way out.
 */
#include "GifReading.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>

namespace oxu::tools {
namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// A null map gives an empty table, so an image with no colours anywhere fails at its first pixel
// that is not transparent.
std::vector<Rgb> tableOf(const ColorMapObject* map) {
    std::vector<Rgb> colours;
    for (int i = 0; map && i < map->ColorCount; ++i)
        colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return colours;
}

}  // namespace

std::optional<PlayedGif> playGif(
    const std::filesystem::path& path,
    const std::function<void(std::size_t image, const RgbImage& picture)>& shown) {
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif) return std::nullopt;
    PlayedGif played;
    played.width = gif->SWidth;
    played.height = gif->SHeight;
    const std::vector<Rgb> global = tableOf(gif->SColorMap);
    RgbImage picture(played.width, played.height);
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return std::nullopt;
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
            bool first = true;
            bool netscape = false;
            while (block) {
                if (code == GRAPHICS_EXT_FUNC_CODE && first)
                    DGifExtensionToGCB(block[0], block + 1, &control);
                if (code == APPLICATION_EXT_FUNC_CODE && first)
                    netscape = block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
                // The loop block follows the name block and starts with 1. The two bytes after
                // that, the repeat count, are needed for the block to count but are not kept.
                if (code == APPLICATION_EXT_FUNC_CODE && !first && netscape && block[0] >= 3)
                    played.loops = block[1] == 1;
                first = false;
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
        const GifImageDesc& desc = gif->Image;
        GifImageInfo info;
        info.left = desc.Left, info.top = desc.Top;
        info.width = desc.Width, info.height = desc.Height;
        info.delay = control.DelayTime;
        info.transparent = control.TransparentColor;
        info.ownColours = desc.ColorMap != nullptr;
        info.colours = desc.ColorMap ? tableOf(desc.ColorMap) : global;
        std::vector<GifPixelType> line(std::size_t(desc.Width));
        for (int y = 0; y < desc.Height; ++y) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return std::nullopt;
            for (int x = 0; x < desc.Width; ++x) {
                const int index = line[std::size_t(x)];
                if (index == info.transparent) continue;
                // The transparent index is tested first, so it may lie past the table. With 4
                // colours, a drawn index of 4 ends the run.
                if (index >= int(info.colours.size())) return std::nullopt;
                picture.set(desc.Left + x, desc.Top + y, info.colours[std::size_t(index)]);
            }
        }
        played.images.push_back(std::move(info));
        // A control block holds for one image only. Without this, an image with no control
        // extension would take over the delay and transparent index of the one before.
        control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        if (shown) shown(played.images.size() - 1, picture);
    }
    return played;
}

}  // namespace oxu::tools
