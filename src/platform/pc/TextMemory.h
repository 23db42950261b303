// Where a text mode keeps its cells and where the BIOS keeps the cursor: the text
// segment, the size and start of each display page, and the cursor record of the BIOS
// data area.
#pragma once

#include <cstdint>

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

inline constexpr std::uint16_t colourTextSegment = 0xB800;
inline constexpr std::uint16_t monoTextSegment = 0xB000;
// The colour text memory, all eight pages: B8000h up to (not including) C0000h.
inline constexpr std::uint32_t colourTextStart = std::uint32_t(colourTextSegment) * 16;
inline constexpr std::uint32_t colourTextEnd = 0xC0000;

constexpr std::uint16_t textSegmentOf(std::uint8_t mode) {
    return mode == videomode::monoText80x25 ? monoTextSegment : colourTextSegment;
}

// Bytes a page takes: its cells, two bytes each, rounded up to whole 256 bytes, as the
// BIOS lays the pages out (4096 for 80 x 25, 2048 for 40 x 25, 8192 for 80 x 50).
constexpr std::uint32_t textPageSize(int columns, int rows) {
    return (std::uint32_t(columns) * std::uint32_t(rows) * 2 + 0xFF) & ~0xFFu;
}

// The offset of a page's first cell in the text segment.
constexpr std::uint32_t textPageOffset(std::uint8_t page, int columns, int rows) {
    return std::uint32_t(page & 7) * textPageSize(columns, rows);
}

// The BIOS data area (segment 0040h) keeps the cursor of each of the eight pages in a
// word at 50h + 2 x page: low byte the column, high byte the row, both from 0.
inline constexpr std::uint16_t biosDataSegment = 0x0040;
constexpr std::uint16_t cursorRecordOffset(std::uint8_t page) {
    return std::uint16_t(0x50 + 2 * (page & 7));
}
// It keeps the cursor shape in the word at 60h: low byte the end line, high byte the start.
inline constexpr std::uint16_t cursorShapeRecordOffset = 0x60;

}  // namespace oxu::platform
