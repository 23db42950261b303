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

// A palette value's colour as the canvas holds a pixel: red, green, blue and an opaque
// alpha, in this order in memory.
std::uint64_t pixelOf(std::uint8_t value) {
    const Rgb c = egaToRgb(value);
    const std::uint8_t bytes[4] = {c.red, c.green, c.blue, 0xFF};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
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
    const std::uint8_t foreground = std::uint8_t(field(look, foregroundShift, 6));
    const std::uint8_t background = std::uint8_t(field(look, backgroundShift, 6));
    const bool glyphShown = field(look, shownShift, 1) != 0;
    const bool cursor = field(look, cursorShift, 1) != 0;
    const int firstLine = int(field(look, firstLineShift, 4));
    const int lastLine = int(field(look, lastLineShift, 4));
    // The cursor takes the cell's foreground colour; on a cell whose foreground is its
    // background it takes the colour of register 7 (light grey, the colour DOS writes
    // in), so that it stays seen.
    const std::uint8_t cursorColour =
        foreground != background ? foreground : std::uint8_t(field(look, greyShift, 6));

    // Two pixels at a time: the four pairs of foreground and background that two dots
    // of a line make, the left dot in bit 1 of the index.
    const std::uint64_t on = pixelOf(foreground), off = pixelOf(background);
    const std::array<std::uint64_t, 4> pairs = {off | off << 32, off | on << 32, on | off << 32,
                                                on | on << 32};
    const std::uint64_t cursorPixel = pixelOf(cursorColour);
    const std::uint64_t cursorPair = cursorPixel | cursorPixel << 32;

    const std::size_t stride = std::size_t(width()) * 4;
    std::uint8_t* p = pixels_.data() + std::size_t(row) * glyphHeight * stride +
                      std::size_t(column) * glyphWidth * 4;
    for (int line = 0; line < glyphHeight; ++line, p += stride) {
        const bool cursorLine = cursor && line >= firstLine && line <= lastLine;
        const unsigned bits = glyphShown ? lines[std::size_t(line)] : 0;
        for (int x = 0; x < glyphWidth / 2; ++x) {
            const std::uint64_t pair = cursorLine ? cursorPair : pairs[(bits >> (6 - 2 * x)) & 3];
            std::memcpy(p + x * 8, &pair, 8);
        }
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
    const std::size_t cellCount = screen.cells.size();
    std::uint8_t attributesOr = 0;
    for (int row = 0; row < rows_; ++row) {
        std::optional<PaintedSpan> span;
        const std::size_t first = std::size_t(row) * std::size_t(columns_);
        Look* shown = painted_.data() + first;
        for (int column = 0; column < columns_; ++column) {
            Look look = 0;  // past the end of the page: black
            if (first + std::size_t(column) < cellCount) {
                const TextCell& cell = screen.cells[first + std::size_t(column)];
                look = std::uint64_t(cell.glyph) << glyphShift | looks[cell.attribute];
                attributesOr |= cell.attribute;
            }
            if (cursor && screen.cursor.row == row && screen.cursor.column == column)
                look = withCursor(look, *cursor, screen.palette);
            if (shown[column] == look) {
                if (span) spans_.push_back(*span);
                span.reset();
                continue;
            }
            paintCell(row, column, look);
            shown[column] = look;
            if (!span) span = PaintedSpan{row, column, column};
            span->last = column;
        }
        if (span) spans_.push_back(*span);
    }
    blinks_ = screen.cursorVisible() || (attributesOr & 0x80) != 0;
    return spans_;
}

Rgb TextCanvas::pixel(int x, int y) const {
    const std::size_t at = (std::size_t(y) * std::size_t(width()) + std::size_t(x)) * 4;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

}  // namespace oxu::platform::web
