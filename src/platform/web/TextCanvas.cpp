#include "platform/web/TextCanvas.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace oxu::platform::web {
namespace {

// The fields of a packed look.
constexpr int glyphShift = 0, foregroundShift = 8, backgroundShift = 14, shownShift = 20,
              cursorShift = 21, firstLineShift = 22, lastLineShift = 26, greyShift = 30;

std::uint64_t field(std::uint64_t look, int shift, int bits) {
    return (look >> shift) & ((std::uint64_t{1} << bits) - 1);
}

}  // namespace

std::array<TextCanvas::Look, 256> TextCanvas::attributeLooks(const ScreenSnapshot& screen) {
    std::array<Look, 256> looks{};
    for (std::size_t attribute = 0; attribute < looks.size(); ++attribute) {
        const CellColours colours = decodeAttribute(std::uint8_t(attribute));
        const std::uint64_t foreground = screen.palette[colours.foreground] & 0x3F;
        const std::uint64_t background = screen.palette[colours.background] & 0x3F;
        looks[attribute] = foreground << foregroundShift | background << backgroundShift |
                           std::uint64_t(colours.glyphShown(screen.blink)) << shownShift;
    }
    return looks;
}

TextCanvas::Look TextCanvas::withCursor(Look look, const CursorLines& lines,
                                        const PaletteRegisters& palette) {
    look |= std::uint64_t{1} << cursorShift | std::uint64_t(lines.first & 0x0F) << firstLineShift |
            std::uint64_t(lines.last & 0x0F) << lastLineShift;
    if (field(look, foregroundShift, 6) == field(look, backgroundShift, 6))
        look |= std::uint64_t(palette[7] & 0x3F) << greyShift;
    return look;
}

void TextCanvas::paintCell(int row, int column, Look look) {
    const GlyphLines& lines = glyphs_[field(look, glyphShift, 8)];
    const Rgb foreground = egaToRgb(std::uint8_t(field(look, foregroundShift, 6)));
    const Rgb background = egaToRgb(std::uint8_t(field(look, backgroundShift, 6)));
    const bool glyphShown = field(look, shownShift, 1) != 0;
    const bool cursor = field(look, cursorShift, 1) != 0;
    const int firstLine = int(field(look, firstLineShift, 4));
    const int lastLine = int(field(look, lastLineShift, 4));
    // The cursor takes the cell's foreground colour; on a cell whose foreground is its
    // background it takes the colour of register 7 (light grey, the colour DOS writes
    // in), so that it stays seen.
    const Rgb cursorColour =
        foreground != background ? foreground : egaToRgb(std::uint8_t(field(look, greyShift, 6)));

    using Pixel = std::array<std::uint8_t, 4>;
    const auto pixelOf = [](const Rgb& c) { return Pixel{c.red, c.green, c.blue, 0xFF}; };
    const Pixel on = pixelOf(foreground), off = pixelOf(background),
                cursorOn = pixelOf(cursorColour);

    const std::size_t stride = std::size_t(width()) * 4;
    std::uint8_t* first = pixels_.data() + std::size_t(row) * glyphHeight * stride +
                          std::size_t(column) * glyphWidth * 4;
    for (int line = 0; line < glyphHeight; ++line) {
        const bool cursorLine = cursor && line >= firstLine && line <= lastLine;
        const std::uint8_t bits = cursorLine ? 0xFF : glyphShown ? lines[std::size_t(line)] : 0;
        const Pixel& lit = cursorLine ? cursorOn : on;
        std::uint8_t* p = first + std::size_t(line) * stride;
        for (int x = 0; x < glyphWidth; ++x, p += 4)
            std::memcpy(p, ((bits >> (7 - x)) & 1 ? lit : off).data(), 4);
    }
}

std::span<const PaintedSpan> TextCanvas::paint(const ScreenSnapshot& screen) {
    if (screen.columns != columns_ || screen.rows != rows_) {
        columns_ = screen.columns;
        rows_ = screen.rows;
        pixels_.assign(std::size_t(width()) * std::size_t(height()) * 4, 0);
        painted_.assign(std::size_t(columns_) * std::size_t(rows_), neverPainted);
    }
    spans_.clear();
    const std::array<Look, 256> looks = attributeLooks(screen);
    std::optional<CursorLines> cursor;
    if (screen.blink.cursorShown) cursor = cursorLinesOf(screen.cursorShape);
    for (int row = 0; row < rows_; ++row) {
        std::optional<PaintedSpan> span;
        Look* shown = painted_.data() + std::size_t(row) * std::size_t(columns_);
        for (int column = 0; column < columns_; ++column) {
            Look look = 0;  // past the end of the page: black
            if (const TextCell* cell = screen.cell(row, column))
                look = std::uint64_t(cell->glyph) << glyphShift | looks[cell->attribute];
            if (cursor && screen.cursor.row == row && screen.cursor.column == column)
                look = withCursor(look, *cursor, screen.palette);
            if (shown[column] == look) continue;
            paintCell(row, column, look);
            shown[column] = look;
            if (!span) span = PaintedSpan{row, column, column};
            span->last = column;
        }
        if (span) spans_.push_back(*span);
    }
    return spans_;
}

Rgb TextCanvas::pixel(int x, int y) const {
    const std::size_t at = (std::size_t(y) * std::size_t(width()) + std::size_t(x)) * 4;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

}  // namespace oxu::platform::web
