#include "tools/PictureFile.h"

#include <algorithm>
#include <string>

#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

using console::pictureHeaderSize;
using platform::colourTextSegment;

std::string hexWord(std::uint16_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[std::size_t(i)] = digits[value & 0xF];
    return text + "h";
}

}  // namespace

std::vector<std::uint8_t> encodePicture(const ScreenCells& cells) {
    std::vector<std::uint8_t> out;
    out.reserve(pictureHeaderSize + pageBytes);
    const auto header = console::encodePictureHeader(
        {console::pictureMarker, {colourTextSegment, 0}, std::uint16_t(pageBytes)});
    out.assign(header.begin(), header.end());
    for (const TextCell& cell : cells) {
        out.push_back(cell.glyph);
        out.push_back(cell.attribute);
    }
    return out;
}

DecodedPicture decodePicture(std::span<const std::uint8_t> file) {
    if (file.size() < pictureHeaderSize)
        throw ToolError("picture file is " + std::to_string(file.size()) +
                        " bytes long, shorter than its 7-byte header");
    const console::PictureHeader header =
        console::decodePictureHeader(file.first<pictureHeaderSize>());
    if (header.target.segment != colourTextSegment || header.target.offset != 0)
        throw ToolError("picture file is aimed at " + hexWord(header.target.segment) + ":" +
                        hexWord(header.target.offset) +
                        ", not at the colour text page B800h:0000h");

    DecodedPicture picture{};
    picture.cells.fill(TextCell{});
    picture.bytesAnnounced = header.length;
    picture.bytesPresent = std::min(picture.bytesAnnounced, file.size() - pictureHeaderSize);
    const std::size_t shown = std::min(picture.bytesPresent, pageBytes);
    for (std::size_t k = 0; k < shown; ++k) {
        TextCell& cell = picture.cells[k / 2];
        (k % 2 == 0 ? cell.glyph : cell.attribute) = file[pictureHeaderSize + k];
    }
    return picture;
}

}  // namespace oxu::tools
