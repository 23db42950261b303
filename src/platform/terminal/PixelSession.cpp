#include "platform/terminal/PixelSession.h"

#include <algorithm>
#include <bit>
#include <span>

#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal {
namespace {

// The fewest cells a move of a row's text takes the place of: two commands, against
// their pixels.
constexpr int fewestCellsMoved = 3;
// The farthest a row's text is looked for, in cells either way.
constexpr int farthestMove = 4;
// A sixel image ends this many pixels above the last row at least: its last band may run
// five rows below its pixels, and a terminal (Konsole) moves its cursor to the row below
// the one where the image ends, and scrolls if that is the last.
constexpr int sixelBandSlack = 6;
// Sixel images of the same rows this many cells apart or closer go as one.
constexpr int joinedGap = 2;

// A rectangle widened to the whole cells it touches: a sixel image starts at a cell's top
// left, and a terminal that keeps images by cells (mlterm) takes each cell an image
// touches from it whole.
DotRectangle alignedToCells(const DotRectangle& r, PixelSize cell) {
    const int left = r.left / cell.width * cell.width;
    const int top = r.top / cell.height * cell.height;
    const int right = (r.left + r.width + cell.width - 1) / cell.width * cell.width;
    const int bottom = (r.top + r.height + cell.height - 1) / cell.height * cell.height;
    return {left, top, right - left, bottom - top};
}

// The cells `first` to `end` (exclusive) of the run's row, as dots.
DotRectangle cellsOf(const DotRectangle& run, int first, int end) {
    return {first * cellWidth, run.top, (end - first) * cellWidth, run.height};
}

}  // namespace

PixelSession::PixelSession(const PixelCaps& caps, int columns, int rows, const GlyphTable& glyphs)
    : caps_(caps), columns_(columns), rows_(rows), raster_(glyphs) {}

void PixelSession::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    known_ = false;
}

PixelSize PixelSession::area() const {
    const PixelSize cell = caps_.cell;
    if (columns_ < 1 || rows_ < 1) return {};
    PixelSize a{columns_ * cell.width, rows_ * cell.height};
    if (caps_.protocol == PixelProtocol::Sixel)
        a.height = std::max(0, (rows_ - 1) * cell.height - sixelBandSlack);
    return a;
}

void PixelSession::cursorToPixel(int x, int y) {
    const PixelFit& fit = canvas_.fit();
    vt::appendCursorTo(out_, fit.box.row + y / fit.cell.height,
                       fit.box.column + x / fit.cell.width);
}

KittyColours PixelSession::kittyColours(const ScreenSnapshot& screen) const {
    return {canvasColours(screen), layered_};
}

std::string PixelSession::end() const {
    std::string s;
    if (caps_.protocol == PixelProtocol::Kitty) {
        KittyImages::remove(kittyPictureImage, s);
        KittyImages::remove(kittyLayerImage, s);
    }
    // Cleared in the terminal's own colours; a sixel image goes with the cells under it.
    s += vt::attributesReset;
    s += vt::clearScreen;
    return s;
}

const std::string& PixelSession::update(const ScreenSnapshot& screen) {
    out_.clear();
    const bool sameSize = raster_.columns() == screen.columns && raster_.rows() == screen.rows;
    if (!known_ || !sameSize || screen.border != border_) {
        raster_.forget();
        raster_.draw(screen);
        drawAll(screen);
        return out_;
    }
    const RasterChanges changes = raster_.draw(screen);
    if (caps_.protocol == PixelProtocol::Kitty) {
        updateKitty(screen, changes);
    } else {
        updateSixel(screen, changes);
    }
    return out_;
}

void PixelSession::drawAll(const ScreenSnapshot& screen) {
    known_ = true;
    border_ = screen.border;
    const PixelFit fit = fitPicture({raster_.width(), raster_.height()}, area(), caps_.cell);
    canvas_.layOut(fit, {raster_.width(), raster_.height()});
    canvas_.paint(raster_, {0, 0, raster_.width(), raster_.height()});
    if (caps_.protocol == PixelProtocol::Kitty) {
        KittyImages::remove(kittyPictureImage, out_);
        KittyImages::remove(kittyLayerImage, out_);
    }
    // The text area in the border's colour: the cells beside the image show it.
    const Rgb border = egaToRgb(screen.border);
    std::string attributes;
    vt::sgr::add(attributes, 0);
    vt::sgr::addRgbColour(attributes, border, true);
    vt::appendSgr(out_, attributes);
    out_ += vt::clearScreen;
    if (fit.empty()) return;
    if (caps_.protocol == PixelProtocol::Kitty) {
        const KittyColours colours = kittyColours(screen);
        cursorToPixel(0, 0);
        kitty_.transmit(kittyPictureImage, canvas_, colours, kittyPictureLayer, out_);
        const Rgb beneath = layered_ >= 0 ? colours.colours[std::size_t(layered_)] : border;
        cursorToPixel(0, 0);
        KittyImages::solid(kittyLayerImage, beneath, fit.box.columns, fit.box.rows, kittyLayerLayer,
                           out_);
        const auto looks = raster_.looks();
        shown_.assign(looks.begin(), looks.end());
    } else {
        cursorToPixel(0, 0);
        sixel_.forget();
        sixel_.beginUpdate();
        sixel_.append(canvas_, {0, 0, canvas_.width(), canvas_.height()}, canvasColours(screen),
                      out_);
    }
}

void PixelSession::noteShown(const DotRectangle& run) {
    const auto looks = raster_.looks();
    const std::size_t from = std::size_t(run.top / cellHeight) * std::size_t(raster_.columns()) +
                             std::size_t(run.left / cellWidth);
    std::copy_n(looks.begin() + std::ptrdiff_t(from), run.width / cellWidth,
                shown_.begin() + std::ptrdiff_t(from));
}

DotRectangle PixelSession::moveAlong(const DotRectangle& run) {
    const int first = run.left / cellWidth, end = (run.left + run.width) / cellWidth;
    const std::size_t rowStart = std::size_t(run.top / cellHeight) * std::size_t(raster_.columns());
    const auto looks = raster_.looks();
    // Whether the cell `column` now shows what the terminal shows at `from`: cells of one
    // look have the same dots.
    const auto sameCell = [&](int column, int from) {
        if (from < 0 || from >= raster_.columns()) return false;
        return looks[rowStart + std::size_t(column)] == shown_[rowStart + std::size_t(from)];
    };
    int bestShift = 0, bestFirst = 0, bestEnd = 0;
    for (int distance = 1; distance <= farthestMove; ++distance) {
        for (const int shift : {distance, -distance}) {
            for (int c = first; c < end;) {
                if (!sameCell(c, c + shift)) {
                    ++c;
                    continue;
                }
                int e = c + 1;
                while (e < end && sameCell(e, e + shift))
                    ++e;
                if (e - c > bestEnd - bestFirst) {
                    bestShift = shift;
                    bestFirst = c;
                    bestEnd = e;
                }
                c = e;
            }
        }
    }
    if (bestEnd - bestFirst < fewestCellsMoved) return {};
    const DotRectangle to = cellsOf(run, bestFirst, bestEnd);
    const DotRectangle from =
        canvas_.pixelsOf(cellsOf(run, bestFirst + bestShift, bestEnd + bestShift));
    const DotRectangle target = canvas_.paint(raster_, to);
    KittyImages::move(kittyPictureImage, from, target.left, target.top, out_);
    return to;
}

void PixelSession::updateKitty(const ScreenSnapshot& screen, const RasterChanges& changes) {
    // A register that changes colour alone becomes the one the layer beneath shows: its
    // pixels go transparent, and the last one's opaque again.
    RegisterSet again = RegisterSet(changes.recoloured & ~(layered_ >= 0 ? 1u << layered_ : 0u));
    bool switched = false;
    if (std::popcount(unsigned(changes.recoloured)) == 1 && again != 0) {
        const int next = std::countr_zero(unsigned(changes.recoloured));
        again = RegisterSet(1u << next | (layered_ >= 0 ? 1u << layered_ : 0u));
        layered_ = next;
        switched = true;
    }
    const KittyColours colours = kittyColours(screen);
    // Whole cells moved only where each dot is a square of pixels.
    const bool moves = canvas_.fit().scale >= 1 && !switched;
    for (const DotRectangle& run : changes.redrawn) {
        const DotRectangle moved = moves ? moveAlong(run) : DotRectangle{};
        const DotRectangle pieces[] = {
            moved.width == 0 ? run
                             : DotRectangle{run.left, run.top, moved.left - run.left, run.height},
            moved.width == 0
                ? DotRectangle{}
                : DotRectangle{moved.left + moved.width, run.top,
                               run.left + run.width - moved.left - moved.width, run.height}};
        for (const DotRectangle& piece : pieces) {
            if (piece.width <= 0) continue;
            kitty_.edit(kittyPictureImage, canvas_, canvas_.paint(raster_, piece), colours, out_);
        }
        noteShown(run);
    }
    if (again != 0)
        for (const DotRectangle& run : raster_.cellsShowing(again))
            kitty_.edit(kittyPictureImage, canvas_, canvas_.pixelsOf(run), colours, out_);
    if (layered_ >= 0 && (switched || (changes.recoloured >> layered_ & 1))) {
        const PixelFit& fit = canvas_.fit();
        cursorToPixel(0, 0);
        KittyImages::solid(kittyLayerImage, colours.colours[std::size_t(layered_)], fit.box.columns,
                           fit.box.rows, kittyLayerLayer, out_);
    }
}

void PixelSession::updateSixel(const ScreenSnapshot& screen, const RasterChanges& changes) {
    if (changes.changed.empty()) return;
    // The changed runs as whole cells of the terminal, those side by side on the same
    // rows (or with a gap of a cell or two, which costs less than an image's start)
    // joined, then those of the same columns one below the other: fewer images. The
    // redrawn cells and those only recoloured go apart, so that the images of the latter
    // keep their places from one update to the next and go again from their kept bands.
    images_.clear();
    sixel_.beginUpdate();
    for (const DotRectangle& run : changes.redrawn)
        sixel_.painted(canvas_.pixelsOf(run));
    const PixelSize cell = canvas_.fit().cell;
    const auto add = [&](const DotRectangle& run, bool redrawn) {
        // Only the redrawn cells' pixels take other indices; the others are as painted.
        const DotRectangle painted = redrawn ? canvas_.paint(raster_, run) : canvas_.pixelsOf(run);
        if (painted.width == 0) return;
        const DotRectangle r = alignedToCells(painted, cell);
        if (!images_.empty()) {
            SixelPiece& last = images_.back();
            const int gap = r.left - (last.pixels.left + last.pixels.width);
            if (last.redrawn == redrawn && last.pixels.top == r.top &&
                last.pixels.height == r.height && gap >= 0 && gap <= joinedGap * cell.width) {
                last.pixels.width = r.left + r.width - last.pixels.left;
                return;
            }
        }
        images_.push_back({r, redrawn});
    };
    // Both lists of runs go row by row, left to right, and each redrawn run lies within
    // a changed one.
    const std::span<const DotRectangle> redrawn = changes.redrawn;
    std::size_t next = 0;
    for (const DotRectangle& run : changes.changed) {
        const int end = run.left + run.width;
        for (int x = run.left; x < end;) {
            while (next < redrawn.size() &&
                   (redrawn[next].top < run.top || (redrawn[next].top == run.top &&
                                                    redrawn[next].left + redrawn[next].width <= x)))
                ++next;
            const bool inRow =
                next < redrawn.size() && redrawn[next].top == run.top && redrawn[next].left < end;
            const bool isRedrawn = inRow && redrawn[next].left <= x;
            const int to = isRedrawn ? std::min(end, redrawn[next].left + redrawn[next].width)
                           : inRow   ? redrawn[next].left
                                     : end;
            add({x, run.top, to - x, run.height}, isRedrawn);
            x = to;
        }
    }
    stacked_.clear();
    for (const SixelPiece& piece : images_) {
        bool joined = false;
        for (SixelPiece& above : stacked_) {
            if (above.redrawn == piece.redrawn && above.pixels.left == piece.pixels.left &&
                above.pixels.width == piece.pixels.width &&
                above.pixels.top + above.pixels.height == piece.pixels.top) {
                above.pixels.height += piece.pixels.height;
                joined = true;
                break;
            }
        }
        if (!joined) stacked_.push_back(piece);
    }
    const CanvasColours colours = canvasColours(screen);
    for (const SixelPiece& image : stacked_) {
        cursorToPixel(image.pixels.left, image.pixels.top);
        sixel_.append(canvas_, image.pixels, colours, out_);
    }
}

}  // namespace oxu::platform::terminal
