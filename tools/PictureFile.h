// The artwork as a picture file: the 80x25 colour text page at B800:0000, two bytes a
// cell (the code page 437 glyph, then the attribute), behind the picture header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/ScreenPicture.h"
#include "platform/pc/ScreenSnapshot.h"
#include "platform/pc/TextMemory.h"

namespace oxu::tools {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
inline constexpr std::size_t screenCellCount = screenRows * screenColumns;
inline constexpr std::size_t pageBytes = screenCellCount * 2;

using platform::TextCell;

// The cells of a full page, as a picture file holds them.
using ScreenCells = std::array<TextCell, screenCellCount>;

// Index into ScreenCells of the cell at row, column (both counted from 1).
constexpr std::size_t cellIndex(int row, int column) {
    return std::size_t(row - 1) * screenColumns + std::size_t(column - 1);
}

// The complete 4007-byte file for a full screen at B800:0000.
std::vector<std::uint8_t> encodePicture(const ScreenCells& cells);

struct DecodedPicture {
    ScreenCells cells;           // the page as it shows after loading onto a cleared screen
    std::size_t bytesAnnounced;  // the header's length
    std::size_t bytesPresent;    // data bytes the file really holds, at most bytesAnnounced
};

// Reads a picture file aimed at B800:0000. Bytes past the page are not shown and are
// dropped; cells the file does not reach stay blank in attribute 07h. A file too short
// for its header, or aimed anywhere else, is a ToolError.
DecodedPicture decodePicture(std::span<const std::uint8_t> file);

}  // namespace oxu::tools
