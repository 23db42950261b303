#include "platform/pc/VgaRaster.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/pc/VgaCursor.h"

namespace oxu::platform {
namespace {

// The fields of a packed look.
constexpr int foregroundShift = 8, backgroundShift = 12, cursorShift = 16, firstLineShift = 17,
              lastLineShift = 21, cursorIndexShift = 25;
constexpr std::uint16_t allDots = (1u << cellWidth) - 1;

constexpr unsigned field(std::uint32_t look, int shift, int bits) {
    return (look >> shift) & ((1u << bits) - 1);
}

// The look of each attribute's cells apart from the glyph and the cursor, in a phase of
// the blink.
std::array<std::uint32_t, 256> attributeLooks(const BlinkPhase& phase) {
    std::array<std::uint32_t, 256> looks{};
    for (std::size_t attribute = 0; attribute < looks.size(); ++attribute) {
        const CellColours colours = decodeAttribute(std::uint8_t(attribute));
        looks[attribute] = std::uint32_t(colours.shownForeground(phase)) << foregroundShift |
                           std::uint32_t(colours.background) << backgroundShift;
    }
    return looks;
}

// Adds a cell to runs of cells that are filled row by row, left to right: it lengthens
// the last run where it follows it.
void addToRuns(std::vector<DotRectangle>& runs, int row, int column) {
    const int left = column * cellWidth, top = row * cellHeight;
    if (!runs.empty() && runs.back().top == top && runs.back().left + runs.back().width == left)
        runs.back().width += cellWidth;
    else
        runs.push_back({left, top, cellWidth, cellHeight});
}

}  // namespace

VgaRaster::VgaRaster(const GlyphTable& glyphs) {
    for (std::size_t glyph = 0; glyph < glyphs.size(); ++glyph)
        for (std::size_t line = 0; line < glyphs[glyph].size(); ++line) {
            const std::uint8_t dots = glyphs[glyph][line];
            const bool ninth = repeatsEighthDot(std::uint8_t(glyph)) && (dots & 1) != 0;
            glyphDots_[glyph][line] = std::uint16_t(dots << 1 | (ninth ? 1 : 0));
        }
}

void VgaRaster::resize(int columns, int rows) {
    columns_ = columns > 0 && rows > 0 ? columns : 0;
    rows_ = columns > 0 && rows > 0 ? rows : 0;
    const std::size_t cells = std::size_t(columns_) * std::size_t(rows_);
    dots_.assign(std::size_t(width()) * std::size_t(height()), 0);
    looks_.assign(cells, neverDrawn);
    shows_.assign(cells, 0);
    fresh_.assign(cells, 0);
    // At most a run for every other cell: no draw allocates again.
    for (std::vector<DotRectangle>* runs : {&redrawn_, &changed_, &showing_}) {
        runs->clear();
        runs->reserve(std::size_t(rows_) * std::size_t((columns_ + 1) / 2));
    }
}

void VgaRaster::forget() {
    std::fill(looks_.begin(), looks_.end(), neverDrawn);
}

RasterChanges VgaRaster::draw(const ScreenSnapshot& screen) {
    if (screen.columns != columns_ || screen.rows != rows_) resize(screen.columns, screen.rows);
    const bool firstDraw = looks_.empty() || looks_.front() == neverDrawn;
    const std::array<std::uint32_t, 256> looks = attributeLooks(screen.blink);
    std::optional<CursorLines> cursor;
    if (screen.blink.cursorShown) cursor = cursorLinesOf(screen.cursorShape);

    redrawn_.clear();
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            const std::size_t i = std::size_t(row) * std::size_t(columns_) + std::size_t(column);
            // A cell past the end of memory shows as a blank in attribute 00h.
            const TextCell* cell = screen.cell(row, column);
            const TextCell shown = cell ? *cell : TextCell{0, 0};
            Look look = looks[shown.attribute];
            // Where the glyph takes the background's index, which glyph it is shows not.
            if (field(look, foregroundShift, 4) != field(look, backgroundShift, 4))
                look |= shown.glyph;
            if (cursor && screen.cursor.row == row && screen.cursor.column == column)
                look |= 1u << cursorShift | std::uint32_t(cursor->first) << firstLineShift |
                        std::uint32_t(cursor->last) << lastLineShift |
                        std::uint32_t(cursorColourIndex(shown.attribute, screen.palette))
                            << cursorIndexShift;
            fresh_[i] = look != looks_[i];
            if (!fresh_[i]) continue;
            shows_[i] = drawCell(row, column, look);
            looks_[i] = look;
            addToRuns(redrawn_, row, column);
        }
    }

    const RegisterSet recoloured =
        firstDraw ? allRegisters : recolouredRegisters(palette_, screen.palette);
    palette_ = screen.palette;
    if (recoloured == 0) return {redrawn_, 0, redrawn_};
    collect(changed_, recoloured, true);
    return {redrawn_, recoloured, changed_};
}

std::span<const DotRectangle> VgaRaster::cellsShowing(RegisterSet registers) {
    collect(showing_, registers, false);
    return showing_;
}

void VgaRaster::collect(std::vector<DotRectangle>& into, RegisterSet registers, bool redrawnToo) {
    into.clear();
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column) {
            const std::size_t i = std::size_t(row) * std::size_t(columns_) + std::size_t(column);
            if ((redrawnToo && fresh_[i]) || (shows_[i] & registers) != 0)
                addToRuns(into, row, column);
        }
}

RegisterSet VgaRaster::drawCell(int row, int column, Look look) {
    const auto& glyph = glyphDots_[look & 0xFF];
    const std::uint8_t foreground = std::uint8_t(field(look, foregroundShift, 4));
    const std::uint8_t background = std::uint8_t(field(look, backgroundShift, 4));
    const bool cursor = field(look, cursorShift, 1) != 0;
    const int firstLine = int(field(look, firstLineShift, 4));
    const int lastLine = int(field(look, lastLineShift, 4));
    const std::uint8_t cursorIndex = std::uint8_t(field(look, cursorIndexShift, 4));

    const std::size_t stride = std::size_t(width());
    std::uint8_t* dots =
        dots_.data() + std::size_t(row) * cellHeight * stride + std::size_t(column) * cellWidth;
    RegisterSet shows = 0;
    for (int line = 0; line < cellHeight; ++line, dots += stride) {
        const bool cursorLine = cursor && line >= firstLine && line <= lastLine;
        const std::uint16_t bits = cursorLine ? allDots : glyph[std::size_t(line)];
        const std::uint8_t lit = cursorLine ? cursorIndex : foreground;
        if (bits != 0) shows |= RegisterSet(1u << lit);
        if (bits != allDots) shows |= RegisterSet(1u << background);
        for (int x = 0; x < cellWidth; ++x)
            dots[x] = (bits >> (cellWidth - 1 - x)) & 1 ? lit : background;
    }
    return shows;
}

std::array<Rgb, 16> registerColours(const PaletteRegisters& palette) {
    std::array<Rgb, 16> colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = egaToRgb(palette[i]);
    return colours;
}

void paintRgba(const VgaRaster& raster, std::span<const DotRectangle> rectangles,
               const PaletteRegisters& palette, std::span<std::uint8_t> rgba) {
    const std::size_t width = std::size_t(raster.width());
    if (rgba.size() < width * std::size_t(raster.height()) * 4)
        throw std::length_error("paintRgba: the image is smaller than the raster");
    std::array<std::array<std::uint8_t, 4>, 16> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb rgb = egaToRgb(palette[i]);
        colours[i] = {rgb.red, rgb.green, rgb.blue, 0xFF};
    }
    for (const DotRectangle& r : rectangles)
        for (int y = r.top; y < r.top + r.height; ++y) {
            const std::uint8_t* dot = raster.row(y) + r.left;
            std::uint8_t* out = rgba.data() + (std::size_t(y) * width + std::size_t(r.left)) * 4;
            for (int x = 0; x < r.width; ++x, out += 4)
                std::memcpy(out, colours[dot[x] & 0x0F].data(), 4);
        }
}

}  // namespace oxu::platform
