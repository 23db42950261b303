#include "platform/web/TextCanvas.h"

#include <algorithm>

namespace oxu::platform::web {
namespace {

constexpr int cgaCursorLines = 8;

}  // namespace

std::optional<CursorLines> cursorLinesOf(CursorShape shape) {
    if (!shape.visible()) return std::nullopt;
    const int start = shape.startLine & 0x1F;
    const int end = shape.endLine & 0x1F;
    if (end < cgaCursorLines) {
        // A thin cursor at the bottom of the 8-line cell stays thin at the bottom of the
        // 16-line one, above its last line; other shapes keep their share of the cell.
        if (end >= cgaCursorLines - 2 && end - start <= 1)
            return CursorLines{glyphHeight - 2 - (end - start), glyphHeight - 2};
        return CursorLines{start * 2, end * 2 + 1};
    }
    if (start >= glyphHeight) return std::nullopt;
    return CursorLines{start, std::min(end, glyphHeight - 1)};
}

TextCanvas::Look TextCanvas::lookOf(const TextView& view, int row, int column) {
    const std::size_t at = (std::size_t(row) * std::size_t(view.columns) + std::size_t(column)) * 2;
    Look look;
    if (at + 1 >= view.cells.size()) return look;  // past the page: black
    const std::uint8_t attribute = view.cells[at + 1];
    look.glyph = view.cells[at];
    // With blinking on (the console never changes it), bit 7 is the blink bit and the
    // background takes bits 4-6.
    look.foreground = egaToRgb(view.palette[attribute & 0x0F]);
    look.background = egaToRgb(view.palette[(attribute >> 4) & 0x07]);
    look.glyphShown = (attribute & 0x80) == 0 || view.blinkingTextShown;
    if (view.cursor && view.cursor->row == row && view.cursor->column == column) {
        look.cursor = true;
        look.cursorLines = view.cursorLines;
        // The cursor takes the cell's foreground colour; on a cell whose foreground is
        // its background it takes light grey, the colour DOS writes in, to stay seen.
        look.cursorColour =
            look.foreground != look.background ? look.foreground : egaToRgb(view.palette[7]);
    }
    return look;
}

void TextCanvas::paintCell(int row, int column, const Look& look) {
    const GlyphLines& lines = glyphs_[look.glyph];
    const std::size_t stride = std::size_t(width()) * 4;
    std::uint8_t* first = pixels_.data() + std::size_t(row) * glyphHeight * stride +
                          std::size_t(column) * glyphWidth * 4;
    for (int line = 0; line < glyphHeight; ++line) {
        const bool cursorLine =
            look.cursor && line >= look.cursorLines.first && line <= look.cursorLines.last;
        const std::uint8_t bits = cursorLine ? 0xFF : look.glyphShown ? lines[line] : 0;
        const Rgb& on = cursorLine ? look.cursorColour : look.foreground;
        std::uint8_t* p = first + std::size_t(line) * stride;
        for (int x = 0; x < glyphWidth; ++x, p += 4) {
            const Rgb& c = (bits >> (7 - x)) & 1 ? on : look.background;
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
            p[3] = 0xFF;
        }
    }
}

std::vector<PaintedSpan> TextCanvas::paint(const TextView& view) {
    if (view.columns != columns_ || view.rows != rows_) {
        columns_ = view.columns;
        rows_ = view.rows;
        pixels_.assign(std::size_t(width()) * std::size_t(height()) * 4, 0);
        painted_.assign(std::size_t(columns_) * std::size_t(rows_), std::nullopt);
    }
    std::vector<PaintedSpan> spans;
    for (int row = 0; row < rows_; ++row) {
        std::optional<PaintedSpan> span;
        for (int column = 0; column < columns_; ++column) {
            const Look look = lookOf(view, row, column);
            std::optional<Look>& shown =
                painted_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)];
            if (shown == look) continue;
            paintCell(row, column, look);
            shown = look;
            if (!span) span = PaintedSpan{row, column, column};
            span->last = column;
        }
        if (span) spans.push_back(*span);
    }
    return spans;
}

Rgb TextCanvas::pixel(int x, int y) const {
    const std::size_t at = (std::size_t(y) * std::size_t(width()) + std::size_t(x)) * 4;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

}  // namespace oxu::platform::web
