// The picture a VGA makes of a text page: each cell its glyph from the character
// generator, the foreground and background colours that the palette registers give
// its attribute's indices, the blink bit hiding the glyph in the blink's off phase,
// and the cursor's lines. The canvas keeps what it painted and paints a cell again only
// when what it should show has changed, so a palette register change repaints exactly
// the cells that use that index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/pc/EgaPalette.h"
#include "platform/pc/PcTypes.h"
#include "platform/pc/ScreenSnapshot.h"
#include "platform/pc/VgaCursor.h"
#include "platform/web/GlyphTable.h"

namespace oxu::platform::web {

using platform::CursorLines;
using platform::cursorLinesOf;

// Cells of one row painted anew: they lie in columns `first` to `last` (from 0).
struct PaintedSpan {
    int row = 0;
    int first = 0;
    int last = 0;
    friend bool operator==(const PaintedSpan&, const PaintedSpan&) = default;
};

class TextCanvas {
  public:
    explicit TextCanvas(const GlyphTable& glyphs) : glyphs_(glyphs) {}

    // Paints the cells whose look differs from what the canvas shows, blinking glyphs and
    // the cursor in the snapshot's phase of the blink; a change of the page's size paints
    // everything. Returns, row by row, where the painted cells lie (valid until the next
    // paint).
    std::span<const PaintedSpan> paint(const ScreenSnapshot& screen);

    int width() const { return columns_ * glyphWidth; }
    int height() const { return rows_ * glyphHeight; }
    // The pixels, row after row, each four bytes red, green, blue, alpha (opaque).
    std::span<const std::uint8_t> rgba() const { return {pixels_.data(), pixels_.size()}; }
    Rgb pixel(int x, int y) const;

  private:
    // What one cell shows, packed: the glyph, the palette values of its foreground and
    // background, whether the glyph shows, the cursor's lines and, for a cursor on a cell
    // whose colours are alike, the value of register 7. Cells of equal looks paint alike.
    using Look = std::uint64_t;
    static constexpr Look neverPainted = ~Look{0};
    // The look of each attribute's cells apart from the glyph, in the snapshot's palette.
    static std::array<Look, 256> attributeLooks(const ScreenSnapshot& screen);
    static Look withCursor(Look look, const CursorLines& lines, const PaletteRegisters& palette);
    void paintCell(int row, int column, Look look);

    const GlyphTable& glyphs_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<Look> painted_;
    std::vector<PaintedSpan> spans_;
};

}  // namespace oxu::platform::web
