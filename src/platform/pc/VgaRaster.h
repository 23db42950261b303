// The dots a VGA shows for a text page: each cell 9 x 16 dots (platform/pc/GlyphCell.h),
// its glyph from the character generator with the ninth dot of its lines, lit dots in
// the foreground's palette index and the others in the background's, the blink bit
// hiding the glyph in the blink's off phase, and the cursor's lines across all nine
// dots. The dots are palette indices (0-15, one byte a dot), not colours: the colours
// are the palette registers', applied where the dots are shown.
//
// The raster keeps what it drew and draws a cell again only where its dots change, and
// tells where. A palette register change changes no dot; the raster tells which
// registers changed colour since its last draw and which cells show them, so that what
// shows the dots in colour can repaint just those.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc/EgaPalette.h"
#include "platform/pc/GlyphCell.h"
#include "platform/pc/ScreenSnapshot.h"

namespace oxu::platform {

// Dots from the top left of the page, counted from 0.
struct DotRectangle {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DotRectangle&, const DotRectangle&) = default;
};

// A set of palette registers: bit i for register i.
using RegisterSet = std::uint16_t;
inline constexpr RegisterSet allRegisters = 0xFFFF;

// The registers whose colours differ between two palettes (bits 6-7 of a value show
// nothing).
constexpr RegisterSet recolouredRegisters(const PaletteRegisters& before,
                                          const PaletteRegisters& after) {
    RegisterSet set = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (((before[i] ^ after[i]) & 0x3F) != 0) set |= RegisterSet(1u << i);
    return set;
}

// What one draw changed. The rectangles are runs of cells side by side in a row, row by
// row and left to right; they stay valid until the next call.
struct RasterChanges {
    std::span<const DotRectangle> redrawn;  // where dots took other indices
    RegisterSet recoloured = 0;             // registers whose colour changed (all at first)
    std::span<const DotRectangle> changed;  // redrawn, or showing a recoloured register
};

class VgaRaster {
  public:
    explicit VgaRaster(const GlyphTable& glyphs);

    // Draws the cells whose dots differ from what the raster holds, blinking glyphs and
    // the cursor in the snapshot's phase of the blink; the first draw, and a change of
    // the page's size, draw everything. Allocates only when the size changes.
    RasterChanges draw(const ScreenSnapshot& screen);
    // The runs of cells whose dots show any of `registers`.
    std::span<const DotRectangle> cellsShowing(RegisterSet registers);
    // The next draw draws everything, as the first.
    void forget();

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int width() const { return columns_ * cellWidth; }
    int height() const { return rows_ * cellHeight; }
    // The palette indices of the dots, row after row.
    std::span<const std::uint8_t> dots() const { return dots_; }
    const std::uint8_t* row(int y) const { return dots_.data() + std::size_t(y) * width(); }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }
    // The palette of the last draw.
    const PaletteRegisters& palette() const { return palette_; }

    // What a cell shows, packed: the glyph, the indices its glyph and background take,
    // and the cursor's lines and index. Cells of equal looks have equal dots.
    using Look = std::uint32_t;
    // Each cell's look as drawn, row after row.
    std::span<const Look> looks() const { return looks_; }

  private:
    static constexpr Look neverDrawn = ~Look{0};

    void resize(int columns, int rows);
    // Draws a cell and returns the registers its dots show.
    RegisterSet drawCell(int row, int column, Look look);
    // The runs of cells that were redrawn or show one of `registers`.
    void collect(std::vector<DotRectangle>& into, RegisterSet registers, bool redrawnToo);

    // The dots of each glyph's lines, the leftmost in bit cellWidth - 1.
    std::array<std::array<std::uint16_t, cellHeight>, 256> glyphDots_{};
    int columns_ = 0;
    int rows_ = 0;
    PaletteRegisters palette_{};
    std::vector<std::uint8_t> dots_;
    std::vector<Look> looks_;          // each cell's look as drawn
    std::vector<RegisterSet> shows_;   // the registers each cell's dots show
    std::vector<std::uint8_t> fresh_;  // the cells of the last draw that were redrawn
    std::vector<DotRectangle> redrawn_, changed_, showing_;
};

// The colours of the sixteen palette registers.
std::array<Rgb, 16> registerColours(const PaletteRegisters& palette);

// Writes the colours of the dots of `rectangles` through `palette` into `rgba`, an image
// of the raster's size, four bytes a dot (red, green, blue, opaque alpha).
void paintRgba(const VgaRaster& raster, std::span<const DotRectangle> rectangles,
               const PaletteRegisters& palette, std::span<std::uint8_t> rgba);

}  // namespace oxu::platform
