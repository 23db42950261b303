/*
 * Converts between page cells and the picture file: a marker byte, then segment, offset and data
 * length as words, then glyph and attribute pairs. Encoding and decoding share the low-byte-first
 * word order.
 */
#include "tools/ScreenPicture.h"

#include <algorithm>
#include <string>

#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

void putWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t(value >> 8));
}

// The caller must ensure that at + 1 lies inside bytes.
std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// Fills the digits from the right, keeping leading zeros: 1Fh gives "001Fh".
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
    out.reserve(pictureHeaderBytes + pageBytes);
    out.push_back(pictureMarker);
    putWord(out, colourTextSegment);
    putWord(out, 0);
    // 4000 bytes is 0FA0h, stored as A0h, 0Fh.
    putWord(out, std::uint16_t(pageBytes));
    for (const PictureCell& cell : cells) {
        out.push_back(cell.glyph);
        out.push_back(cell.attribute);
    }
    return out;
}

DecodedPicture decodePicture(std::span<const std::uint8_t> file) {
    // This check also keeps the header reads and the size subtraction below in range.
    if (file.size() < pictureHeaderBytes)
        throw ToolError("picture file is " + std::to_string(file.size()) +
                        " bytes long, shorter than its 7-byte header");
    const std::uint16_t segment = wordAt(file, 1);
    const std::uint16_t offset = wordAt(file, 3);
    if (segment != colourTextSegment || offset != 0)
        throw ToolError("picture file is aimed at " + hexWord(segment) + ":" + hexWord(offset) +
                        ", not at the colour text page B800h:0000h");

    DecodedPicture picture{};
    picture.cells.fill(PictureCell{});
    picture.bytesAnnounced = wordAt(file, 5);
    picture.bytesPresent = std::min(picture.bytesAnnounced, file.size() - pictureHeaderBytes);
    const std::size_t shown = std::min(picture.bytesPresent, pageBytes);
    for (std::size_t k = 0; k < shown; ++k) {
        // Even bytes are glyphs, odd ones attributes. If only 3 bytes are present, cell 1 gets its
        // glyph and keeps the default attribute.
        PictureCell& cell = picture.cells[k / 2];
        (k % 2 == 0 ? cell.glyph : cell.attribute) = file[pictureHeaderBytes + k];
    }
    return picture;
}

}  // namespace oxu::tools
