#include "platform/terminal/VtRenderer.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/Cp437.h"
#include "platform/terminal/AsciiGlyphs.h"
#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal {
namespace {

constexpr int longestShift = 4;
// What a shift of a row costs in bytes beyond drawing the cells it saves: two cursor
// moves, a delete and an insert.
constexpr int shiftOverhead = 12;
// Erasing the rest of a row pays once this many of its cells must change.
constexpr int fewestCellsToErase = 4;
// The border drawn cell by cell, where erasing cannot give it, reaches this far at most:
// a terminal may claim up to 65535 x 65535 cells.
constexpr int widestBorderDrawn = 400;
constexpr int tallestBorderDrawn = 150;

}  // namespace

const char* colourModeName(ColourMode mode) {
    switch (mode) {
        case ColourMode::Palette:
            return "palette";
        case ColourMode::Direct:
            return "direct";
        case ColourMode::Colours256:
            return "256";
        case ColourMode::Colours16:
            return "16";
        case ColourMode::Monochrome:
            return "monochrome";
    }
    return "?";
}

VtRenderer::VtRenderer(const RendererOptions& options, int terminalColumns, int terminalRows)
    : options_(options) {
    resize(terminalColumns, terminalRows);
}

void VtRenderer::resize(int terminalColumns, int terminalRows) {
    terminalColumns_ = std::max(1, terminalColumns);
    terminalRows_ = std::max(1, terminalRows);
    contentsKnown_ = false;
    cursorRow_ = cursorColumn_ = -1;
}

void VtRenderer::invalidate() {
    contentsKnown_ = false;
    cursorRow_ = cursorColumn_ = -1;
    slots_ = {};
    penKnown_ = false;
    cursorShown_.reset();
}

void VtRenderer::fitCells(const ScreenSnapshot& image) {
    int columns = image.columns + 1, rows = image.rows + 1;
    if (!options_.backgroundColourErase) {
        columns = std::max(columns, widestBorderDrawn);
        rows = std::max(rows, tallestBorderDrawn);
    }
    columns = std::min(columns, terminalColumns_);
    rows = std::min(rows, terminalRows_);
    if (columns == width_ && rows == height_) return;
    const std::size_t cells = std::size_t(columns) * std::size_t(rows);
    std::vector<Cell> shown(cells), desired(cells);
    shown_.swap(shown);
    desired_.swap(desired);
    shiftedRow_.reserve(std::size_t(columns));  // the most a shift keeps of a row
    width_ = columns;
    height_ = rows;
    contentsKnown_ = false;
    cursorRow_ = cursorColumn_ = -1;
}

ColourMode VtRenderer::cellColours() const {
    if (handingBack_ && options_.colours == ColourMode::Palette) return options_.handBackColours;
    return options_.colours;
}

VtRenderer::Colour VtRenderer::colourOf(std::uint8_t index, const ScreenSnapshot& image) const {
    if (cellColours() == ColourMode::Palette) return index & 15;
    return colourOfValue(image.palette[index & 15]);
}

VtRenderer::Cell VtRenderer::borderCell(const ScreenSnapshot& image) const {
    Cell border;
    border.known = true;
    if (handingBack_ && image.border == 0) return border;
    // Colour 16 holds the border where the terminal has it; else colour 0, which the
    // border matches whenever register 0 and the border hold the same value.
    if (cellColours() == ColourMode::Palette) {
        border.pen.bg = options_.borderSlot ? 16 : 0;
    } else {
        border.pen.bg = colourOfValue(image.border);
    }
    return border;
}

VtRenderer::Colour VtRenderer::colourOfValue(std::uint8_t egaValue) const {
    const Rgb rgb = egaToRgb(egaValue);
    switch (cellColours()) {
        case ColourMode::Direct:
            return rgbFlag | Colour(rgb.red) << 16 | Colour(rgb.green) << 8 | rgb.blue;
        case ColourMode::Colours256:
            return nearestOf256(rgb);
        case ColourMode::Colours16:
            return nearestOf16(rgb);
        case ColourMode::Palette:
        case ColourMode::Monochrome:
            break;
    }
    return defaultColour;
}

char32_t VtRenderer::shownGlyph(std::uint8_t glyph) const {
    if (options_.utf8) return glyph == 0xFF ? U' ' : cp437ToUnicode(glyph);
    return char32_t(asciiGlyph(glyph));
}

VtRenderer::Cell VtRenderer::desiredCell(std::uint8_t glyph, std::uint8_t attribute,
                                         const ScreenSnapshot& image) const {
    Cell cell;
    cell.known = true;
    cell.glyph = shownGlyph(glyph);
    const CellColours colours = decodeAttribute(attribute);
    const std::uint8_t fg = colours.foreground;
    const std::uint8_t bg = colours.background;
    cell.pen.blink = colours.blinks;
    if (cellColours() == ColourMode::Monochrome) {
        const int ink = luminance(egaToRgb(image.palette[fg]));
        const int paper = luminance(egaToRgb(image.palette[bg]));
        if (image.palette[fg] == image.palette[bg]) cell.glyph = U' ';
        cell.pen.reverse = paper > ink;
        cell.pen.bold = !cell.pen.reverse && ink > 180;
    } else {
        cell.pen.fg = colours_[fg];
        cell.pen.bg = colours_[bg];
        // The Linux console shows colours 8-15 as 0-7 in bold; a bare 30-37 after 90-97
        // would stay bright there.
        if (options_.paletteSequence == PaletteSequence::LinuxConsole && cell.pen.fg >= 8 &&
            cell.pen.fg < 16) {
            cell.pen.fg -= 8;
            cell.pen.bold = true;
        }
    }
    // At the hand-back the DOS console's grey on black is the terminal's own text.
    const std::uint8_t ink = image.palette[fg], paper = image.palette[bg];
    if (handingBack_ &&
        (ownBlank(cell.glyph, paper) || (paper == 0 && ink == 7 && !cell.pen.blink)))
        cell.pen = Pen{};
    return cell;
}

bool VtRenderer::handsBackBlankFrom(const ScreenSnapshot& image, int row) const {
    for (int r = std::max(0, row); r < image.rows; ++r) {
        for (int c = 0; c < image.columns; ++c) {
            const TextCell* cell = image.cell(r, c);
            if (!cell) return true;  // a page that runs past memory shows nothing more
            const std::uint8_t paper = image.palette[decodeAttribute(cell->attribute).background];
            if (!ownBlank(shownGlyph(cell->glyph), paper)) return false;
        }
    }
    return true;
}

void VtRenderer::buildDesired(const ScreenSnapshot& image) {
    for (std::uint8_t i = 0; i < 16; ++i)
        colours_[i] = colourOf(i, image);
    const Cell border = borderCell(image);
    // A row made of the same cells in the same colours as at the last update is left as
    // it is: that update left the terminal showing it.
    const bool sameLayout = drawnKnown_ && contentsKnown_ && !handingBack_ &&
                            image.columns == drawnColumns_ && image.rows == drawnRows_ &&
                            image.cells.size() == drawnCells_.size();
    std::uint32_t recoloured = 0;  // the colour indices that look otherwise now
    for (std::size_t i = 0; i < 16; ++i)
        if (colours_[i] != drawnColours_[i] ||
            (cellColours() == ColourMode::Monochrome && image.palette[i] != drawnPalette_[i]))
            recoloured |= 1u << i;
    const bool borderKept = sameLayout && border == drawnBorder_;
    const auto keeps = [&](const TextCell& cell, std::size_t at) {
        if (!(cell == drawnCells_[at])) return false;
        const CellColours colours = decodeAttribute(cell.attribute);
        return !(recoloured >> colours.foreground & 1) && !(recoloured >> colours.background & 1);
    };
    rowKept_.assign(std::size_t(height_), false);
    for (int row = 0; row < height_; ++row) {
        const bool hasBorder = row >= image.rows || width_ > image.columns;
        // The cells of the row that the last update drew from the same bytes in the same
        // colours are left as they are: only those that changed are made again.
        const std::size_t first = std::size_t(row) * std::size_t(image.columns);
        const std::size_t shownCells =
            row < image.rows && first < image.cells.size()
                ? std::min(
                      {std::size_t(width_), std::size_t(image.columns), image.cells.size() - first})
                : 0;
        if (sameLayout && recoloured == 0 && (borderKept || !hasBorder) &&
            (shownCells == 0 || std::memcmp(&image.cells[first], &drawnCells_[first],
                                            shownCells * sizeof(TextCell)) == 0)) {
            rowKept_[std::size_t(row)] = true;
            continue;
        }
        bool kept = true;
        for (int column = 0; column < width_; ++column) {
            Cell& cell = desired_[std::size_t(row * width_ + column)];
            if (const TextCell* shown = image.cell(row, column)) {
                if (sameLayout && keeps(*shown, first + std::size_t(column))) continue;
                cell = desiredCell(shown->glyph, shown->attribute, image);
            } else {
                if (borderKept) continue;
                cell = border;
            }
            kept = false;
        }
        rowKept_[std::size_t(row)] = kept;
        if (!kept && sameLayout && shownCells > 0)
            std::memcpy(&drawnCells_[first], &image.cells[first], shownCells * sizeof(TextCell));
    }
    if (!sameLayout) drawnCells_ = image.cells;
    drawnColumns_ = image.columns;
    drawnRows_ = image.rows;
    drawnColours_ = colours_;
    drawnPalette_ = image.palette;
    drawnBorder_ = border;
    drawnKnown_ = !handingBack_;
}

// Whether a cell as the terminal shows it looks like the wanted one. A blank shows
// only its background, so its foreground, bold and blink do not matter.
bool VtRenderer::looksAlike(const Cell& shown, const Cell& wanted) const {
    if (!shown.known || shown.glyph != wanted.glyph) return false;
    if (onlyBackgroundShows(wanted))
        return shown.pen.bg == wanted.pen.bg && shown.pen.reverse == wanted.pen.reverse;
    return shown.pen == wanted.pen;
}

void VtRenderer::updatePalette(const ScreenSnapshot& image) {
    const bool linuxConsole = options_.paletteSequence == PaletteSequence::LinuxConsole;
    for (int i = 0; i < paletteSlots(options_); ++i) {
        const Rgb want =
            egaToRgb(i < vt::colourSlots ? image.palette[std::size_t(i)] : image.border);
        if (slots_[std::size_t(i)] == want) continue;
        if (linuxConsole) {
            vt::appendLinuxPaletteSet(out_, i, want);
        } else {
            vt::appendPaletteSet(out_, i, want);
        }
        slots_[std::size_t(i)] = want;
    }
}

void VtRenderer::clearAll(const ScreenSnapshot& image) {
    const Cell border = borderCell(image);
    out_ += vt::attributesReset;
    pen_ = Pen{};
    penKnown_ = true;
    setPen(border.pen, onlyBackgroundShows(border));
    out_ += vt::clearScreen;
    cursorRow_ = cursorColumn_ = 0;
    Cell cleared;
    cleared.known = true;
    cleared.pen = pen_;
    // Without background colour erase the terminal clears to its default background.
    if (!options_.backgroundColourErase) cleared.pen.bg = defaultColour;
    shown_.assign(shown_.size(), cleared);
    contentsKnown_ = true;
}

// When a row's text moved sideways (a scroller), deleting and inserting cells moves
// what the terminal shows and leaves only the new cells to draw.
void VtRenderer::shiftRowIfCheaper(int row, int rowWidth) {
    int first = -1, last = -1;
    for (int c = 0; c < rowWidth; ++c) {
        if (!looksAlike(shown(row, c), wanted(row, c))) {
            if (first < 0) first = c;
            last = c;
        }
    }
    if (first < 0 || last - first + 1 < shiftOverhead) return;
    int unchanged = 0;
    for (int c = first; c <= last; ++c)
        unchanged += looksAlike(shown(row, c), wanted(row, c));
    const int mismatches = last - first + 1 - unchanged;
    // The shift that leaves the fewest cells to draw, the leftmost of equals (from -4 to
    // 4); a scroller's shift of one column is tried first, so that the others stop
    // counting early.
    constexpr int tried[] = {1, -1, 2, -2, 3, -3, 4, -4};
    static_assert(std::size(tried) == 2 * longestShift);
    int bestShift = 0;
    int bestMismatches = mismatches - shiftOverhead;
    for (const int k : tried) {
        const bool winsEquals = bestShift != 0 && k < bestShift;
        const int enough = bestMismatches + (winsEquals ? 1 : 0);
        int m = 0;
        for (int c = first; c <= last && m < enough; ++c) {
            const int from = c + k;
            if (from < first || from > last || !looksAlike(shown(row, from), wanted(row, c))) ++m;
        }
        if (m < bestMismatches || (winsEquals && m == bestMismatches)) {
            bestMismatches = m;
            bestShift = k;
        }
    }
    if (bestShift == 0) return;
    const int n = std::abs(bestShift);
    auto edit = [&](int column, char command) {
        moveTo(row, column);
        vt::appendCounted(out_, command, n);
    };
    shiftedRow_.assign(shown_.begin() + row * width_ + first,
                       shown_.begin() + row * width_ + last + 1);
    if (bestShift > 0) {
        edit(first, vt::deleteCharacters);         // the row from `first` on moves left
        edit(last - n + 1, vt::insertCharacters);  // and what lies right of `last` moves back
    } else {
        edit(last - n + 1, vt::deleteCharacters);
        edit(first, vt::insertCharacters);
    }
    for (int c = first; c <= last; ++c) {
        const int from = c + bestShift;
        shown(row, c) =
            from >= first && from <= last ? shiftedRow_[std::size_t(from - first)] : Cell{};
    }
}

void VtRenderer::drawRow(int row) {
    // Where the row's trailing run of identical blanks begins.
    int blankFrom = width_;
    const Cell& lastCell = wanted(row, width_ - 1);
    if (options_.backgroundColourErase && isBlank(lastCell) && !lastCell.pen.reverse) {
        while (blankFrom > 0 && isBlank(wanted(row, blankFrom - 1)) &&
               wanted(row, blankFrom - 1).pen.bg == lastCell.pen.bg &&
               !wanted(row, blankFrom - 1).pen.reverse &&
               onlyBackgroundShows(wanted(row, blankFrom - 1)) == onlyBackgroundShows(lastCell))
            --blankFrom;
    }
    // Right of the cells kept, the row goes on in its last cell's blank, which only
    // erasing reaches; below the last row kept, the screen goes on in that row's.
    const bool eraseBelow = blankFrom == 0 && row == height_ - 1 && clippedBelow();
    const bool mustErase = clippedRight() || eraseBelow;
    for (int c = 0; c < width_; ++c) {
        const Cell& want = wanted(row, c);
        if (looksAlike(shown(row, c), want)) continue;
        if (c >= blankFrom) {
            int changes = 0;
            for (int k = c; k < width_ && changes < fewestCellsToErase; ++k)
                changes += !looksAlike(shown(row, k), wanted(row, k));
            if (changes >= fewestCellsToErase || mustErase) {
                moveTo(row, c);
                setPen(want.pen, onlyBackgroundShows(want));
                out_ += eraseBelow ? vt::eraseBelow : vt::eraseRight;
                for (int k = c; k < width_; ++k)
                    shown(row, k) = Cell{U' ', pen_, true};
                return;
            }
        }
        // A run of the same glyph in the same colours, drawn with one REP where that
        // is shorter. A glyph of uncertain width is never repeated, nor one outside ASCII
        // where the terminal repeats only ASCII.
        int more = 0;
        if (options_.repeat &&
            (want.glyph < 0x80 || (options_.repeatBeyondAscii && options_.trustGlyphWidths))) {
            while (c + 1 + more < width_ && wanted(row, c + 1 + more).glyph == want.glyph &&
                   wanted(row, c + 1 + more).pen == want.pen)
                ++more;
        }
        const int digits = more < 10 ? 1 : more < 100 ? 2 : 3;
        if (more > 0 && 3 + digits < more * glyphLength(want.glyph)) {
            drawRun(row, c, want, more);
            c += more;
            continue;
        }
        drawCell(row, c, want);
    }
}

void VtRenderer::drawRun(int row, int column, const Cell& cell, int more) {
    drawCell(row, column, cell);
    vt::appendRepeat(out_, more);
    for (int k = 1; k <= more; ++k)
        shown(row, column + k) = Cell{cell.glyph, pen_, true};
    cursorRow_ = row;
    // Some terminals (libvterm) take a run that stops short of the last column as one
    // that reached the margin: the cell after it is placed explicitly.
    cursorColumn_ = column + more + 2 >= width_ ? -1 : column + more + 1;
}

void VtRenderer::drawCell(int row, int column, const Cell& cell) {
    moveTo(row, column);
    setPen(cell.pen, onlyBackgroundShows(cell));
    appendGlyph(cell.glyph);
    shown(row, column) = Cell{cell.glyph, pen_, true};
    cursorRow_ = row;
    // A glyph beyond ASCII may be drawn two cells wide by a terminal that thinks it
    // ambiguous or an emoji: the next cell is then placed explicitly. At the last
    // column the cursor stays or wraps, depending on the terminal.
    const bool uncertain = cell.glyph >= 0x80 && !options_.trustGlyphWidths;
    cursorColumn_ = column + 1 >= width_ || uncertain ? -1 : column + 1;
}

int VtRenderer::glyphLength(char32_t glyph) {
    return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
}

void VtRenderer::appendGlyph(char32_t glyph) {
    if (glyph < 0x80) {
        out_ += char(glyph);
    } else {
        out_ += utf8Encode(glyph);  // at most four bytes: no allocation
    }
}

// The shortest of the ways there from where the cursor is: an absolute move, a return
// to the row's start, a move within the row (to a column, forward, back, or by drawing
// the cells between again), or up or down in the same column.
void VtRenderer::moveTo(int row, int column) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    enum class Way : std::uint8_t { Absolute, Return, ToColumn, Forward, Redraw, Back, Vertical };
    Way best = Way::Absolute;
    std::size_t bestLength = vt::cursorToLength(row, column);
    auto consider = [&](Way way, std::size_t length) {
        if (length < bestLength) {
            best = way;
            bestLength = length;
        }
    };
    if (row == cursorRow_) {
        if (column == 0) consider(Way::Return, 1);
        consider(Way::ToColumn, vt::columnToLength(column));
        if (cursorColumn_ >= 0 && column > cursorColumn_) {
            consider(Way::Forward, vt::countedLength(column - cursorColumn_));
            // Drawing the cells in between again may be shorter still.
            bool possible = penKnown_;
            for (int c = cursorColumn_; c < column && possible; ++c) {
                const Cell& s = shown(row, c);
                possible =
                    s.known && s.glyph < 0x80 &&
                    (onlyBackgroundShows(s) ? s.pen.bg == pen_.bg && s.pen.reverse == pen_.reverse
                                            : s.pen == pen_);
            }
            if (possible) consider(Way::Redraw, std::size_t(column - cursorColumn_));
        } else if (cursorColumn_ >= 0 && column < cursorColumn_) {
            const int n = cursorColumn_ - column;
            consider(Way::Back, n == 1 ? 1 : vt::countedLength(n));
        }
    } else if (cursorRow_ >= 0 && column == cursorColumn_) {
        consider(Way::Vertical, vt::countedLength(std::abs(row - cursorRow_)));
    }
    switch (best) {
        case Way::Absolute:
            vt::appendCursorTo(out_, row, column);
            break;
        case Way::Return:
            out_ += vt::carriageReturn;
            break;
        case Way::ToColumn:
            vt::appendColumnTo(out_, column);
            break;
        case Way::Forward:
            vt::appendCounted(out_, vt::cursorForward, column - cursorColumn_);
            break;
        case Way::Redraw:
            for (int c = cursorColumn_; c < column; ++c)
                out_ += char(shown(row, c).glyph);
            break;
        case Way::Back:
            if (cursorColumn_ - column == 1) {
                out_ += vt::backspace;
            } else {
                vt::appendCounted(out_, vt::cursorBack, cursorColumn_ - column);
            }
            break;
        case Way::Vertical:
            vt::appendCounted(out_, row > cursorRow_ ? vt::cursorDown : vt::cursorUp,
                              std::abs(row - cursorRow_));
            break;
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void VtRenderer::appendColour(std::string& sgr, Colour colour, bool background) const {
    if (colour == defaultColour) {
        vt::sgr::addDefaultColour(sgr, background);
    } else if (colour & rgbFlag) {
        vt::sgr::addRgbColour(sgr,
                              {std::uint8_t(colour >> 16 & 0xFF), std::uint8_t(colour >> 8 & 0xFF),
                               std::uint8_t(colour & 0xFF)},
                              background);
    } else {
        vt::sgr::addIndexedColour(sgr, int(colour), background);
    }
}

// Sets the attributes for the next cell; for a blank only the background and reverse
// matter, so the rest stays as it is.
void VtRenderer::setPen(const Pen& wanted, bool blank) {
    if (!penKnown_) {
        out_ += vt::attributesReset;
        pen_ = Pen{};
        penKnown_ = true;
    }
    Pen target = wanted;
    if (blank) {
        target.fg = pen_.fg;
        target.blink = pen_.blink;
        target.bold = pen_.bold;
    }
    if (target == pen_) return;
    if (target == Pen{}) {
        out_ += vt::attributesDefault;
        pen_ = target;
        return;
    }
    sgr_.clear();
    if (pen_.bold && !target.bold) vt::sgr::add(sgr_, vt::sgr::normalIntensity);
    if (pen_.blink && !target.blink) vt::sgr::add(sgr_, vt::sgr::blinkOff);
    if (pen_.reverse && !target.reverse) vt::sgr::add(sgr_, vt::sgr::reverseOff);
    if (target.bold && !pen_.bold) vt::sgr::add(sgr_, vt::sgr::bold);
    if (target.blink && !pen_.blink) vt::sgr::add(sgr_, vt::sgr::blink);
    if (target.reverse && !pen_.reverse) vt::sgr::add(sgr_, vt::sgr::reverse);
    if (target.fg != pen_.fg) appendColour(sgr_, target.fg, false);
    if (target.bg != pen_.bg) appendColour(sgr_, target.bg, true);
    vt::appendSgr(out_, sgr_);
    pen_ = target;
}

void VtRenderer::placeCursor(const ScreenSnapshot& image) {
    const int row = image.cursor.row, column = image.cursor.column;
    const bool visible = (image.cursorVisible() || handingBack_) && row < image.rows &&
                         column < image.columns && row < height_ && column < width_;
    if (visible) {
        moveTo(row, column);
        if (cursorShown_ != true) out_ += vt::cursorShow;
    } else if (cursorShown_ != false) {
        out_ += vt::cursorHide;
    }
    cursorShown_ = visible;
}

const std::string& VtRenderer::update(const ScreenSnapshot& image) {
    out_.clear();
    fitCells(image);
    buildDesired(image);
    if (cellColours() == ColourMode::Palette) updatePalette(image);
    if (!contentsKnown_) clearAll(image);
    for (int row = 0; row < height_; ++row) {
        if (rowKept_[std::size_t(row)]) continue;
        if (row < image.rows) shiftRowIfCheaper(row, std::min(image.columns, width_));
        drawRow(row);
    }
    // A shown cursor (or one not known to be hidden, as at the first update) is hidden
    // while the cells are drawn, so it does not flit about.
    if (!out_.empty() && cursorShown_ != false) {
        out_.insert(0, vt::cursorHide);
        cursorShown_ = false;
    }
    placeCursor(image);
    if (options_.synchronizedOutput && !out_.empty()) {
        out_.insert(0, vt::synchronizedBegin);
        out_ += vt::synchronizedEnd;
    }
    return out_;
}

std::string VtRenderer::handBack(const ScreenSnapshot& image) {
    handingBack_ = true;
    std::string bytes = update(image);
    handingBack_ = false;
    return bytes;
}

}  // namespace oxu::platform::terminal
