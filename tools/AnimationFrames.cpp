/*
 * Steps through the recorded screens, cuts each one at the moments its cursor or text blinks, and
 * asks one FrameMaker for the image at each moment. The maker remembers the cells, colours, blink
 * phase, cursor and pixels last shown. It redraws only cells that may look different, compares
 * their pixels by colour, and sends the rectangle around those that changed. Moments must reach it
 * in rising order, because every image builds on the state the call before left behind.
 */
#include "tools/AnimationFrames.h"

#include <algorithm>
#include <array>
#include <optional>

#include "tools/BlinkMoments.h"
#include "tools/PictureRenderer.h"

namespace oxu::tools {
namespace {

using platform::Rgb;

// Registers are compared as the colours they give.
std::array<Rgb, 16> coloursOf(const PaletteRegisters& palette) {
    std::array<Rgb, 16> colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = platform::egaToRgb(palette[i]);
    return colours;
}

bool cursorOn(const std::optional<ShownCursor>& cursor, int row, int column) {
    return cursor && cursor->row == row && cursor->column == column;
}

// Follows the display from moment to moment and makes the image that brings the
// animation from what it showed to what the display shows now.
class FrameMaker {
  public:
    FrameMaker(const Cp437Font& font, int scale)
        : font_(font),
          scale_(scale),
          shown_(renderedWidth, renderedHeight),
          next_(renderedWidth, renderedHeight) {}

    // False when the display, blinking text and the cursor in the screen's phase of the
    // blink, looks as it did.
    bool next(const ScreenSnapshot& screen, Hundredths moment, AnimationFrame& frame) {
        const std::array<Rgb, 16> colours = coloursOf(screen.palette);
        const bool first = !started_;
        std::array<bool, 16> recoloured{};
        // A new colour in a register affects every cell using that index, even where the text
        // stayed the same.
        for (std::size_t i = 0; i < 16; ++i)
            recoloured[i] = first || colours[i] != colours_[i];
        const bool phaseChanged = first || screen.blink.textShown != textShown_;
        const std::optional<ShownCursor> cursor = shownCursor(screen);
        const bool cursorMoved = cursor != cursor_;

        changed_.clear();
        for (int row = 1; row <= screenRows; ++row) {
            for (int column = 1; column <= screenColumns; ++column) {
                const std::size_t i = cellIndex(row, column);
                const TextCell* cell = screen.cell(row - 1, column - 1);
                const TextCell now = cell ? *cell : TextCell{};
                const platform::CellColours look = platform::decodeAttribute(now.attribute);
                const bool cursorHere = cursorOn(cursor, row, column);
                // A cheap test that spares most of the drawing. A cell is redrawn if its content
                // changed, if it blinks and the phase turned, if either of its colours changed, or
                // if the cursor's change involves it: both the cell it left and the one it entered
                // count.
                const bool looksTheSame =
                    !first && now == cells_[i] && !(phaseChanged && look.blinks) &&
                    !recoloured[look.foreground] && !recoloured[look.background] &&
                    !(cursorMoved && (cursorHere || cursorOn(cursor_, row, column)));
                if (looksTheSame) continue;
                cells_[i] = now;
                // next_ is current only within the cells drawn in this call, so it is read back
                // cell by cell.
                drawCell(next_, row, column, now, font_, screen.blink);
                if (cursorHere) drawCursor(next_, screen, *cursor);
                const int left = (column - 1) * glyphWidth, top = (row - 1) * glyphHeight;
                for (int y = top; y < top + glyphHeight; ++y) {
                    std::uint8_t* shown = shown_.row(y);
                    const std::uint8_t* drawn = next_.row(y);
                    for (int x = left; x < left + glyphWidth; ++x) {
                        // The animation shows colours_[shown[x]]: a pixel whose new
                        // index has that colour need not be drawn, but takes the index,
                        // so that a later change of either register is followed.
                        const bool differs = first || colours[drawn[x]] != colours_[shown[x]];
                        shown[x] = drawn[x];
                        if (differs) changed_.push_back({x, y});
                    }
                }
            }
        }
        // Stored even when no pixel differs, so that the next call compares with this moment. It
        // has to follow the loop, which still reads the old colours and cursor.
        started_ = true;
        colours_ = colours;
        textShown_ = screen.blink.textShown;
        cursor_ = cursor;
        if (changed_.empty()) return false;

        // Starts inside out, so the first changed pixel sets all four bounds.
        int minX = renderedWidth, minY = renderedHeight, maxX = -1, maxY = -1;
        for (const Pixel& p : changed_) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        frame.start = moment;
        frame.colours = screen.palette;
        frame.first = first;
        frame.left = minX * scale_;
        frame.top = minY * scale_;
        frame.width = (maxX - minX + 1) * scale_;
        frame.height = (maxY - minY + 1) * scale_;
        // Unchanged pixels inside the rectangle stay keptIndex.
        frame.pixels.assign(std::size_t(frame.width) * std::size_t(frame.height), keptIndex);
        for (const Pixel& p : changed_) {
            const std::uint8_t index = shown_.at(p.x, p.y);
            // At scale 2, a pixel 3 to the right of minX fills columns 6 and 7 of the image.
            const int x = (p.x - minX) * scale_, y = (p.y - minY) * scale_;
            for (int dy = 0; dy < scale_; ++dy)
                std::fill_n(frame.pixels.begin() + std::ptrdiff_t(y + dy) * frame.width + x, scale_,
                            index);
        }
        return true;
    }

  private:
    struct Pixel {
        int x, y;
    };

    const Cp437Font& font_;
    int scale_;
    bool started_ = false;
    ScreenCells cells_{};
    // The colours as of the last call, against which both registers and single pixels are
    // compared.
    std::array<Rgb, 16> colours_{};
    bool textShown_ = true;
    std::optional<ShownCursor> cursor_;
    IndexImage shown_;            // the indices the animation shows
    IndexImage next_;             // scratch for the cells being drawn anew
    std::vector<Pixel> changed_;  // the pixels that look different now
};

}  // namespace

Hundredths forEachAnimationFrame(const RecordedRun& run, const Cp437Font& font, int scale,
                                 Hundredths hold,
                                 const std::function<void(AnimationFrame&&)>& take) {
    const std::vector<RecordedScreen>& screens = run.screens;
    FrameMaker maker(font, scale);
    // Used again after being moved from: next() sets every field of an image it reports.
    AnimationFrame frame;
    Hundredths end{};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const RecordedScreen& recorded = screens[i];
        const bool last = i + 1 == screens.size();
        // A screen replaced at the same moment was never seen.
        if (!last && screens[i + 1].time <= recorded.time) continue;
        // A last screen at 1200 with a hold of 300 ends at 1500; any other screen ends where the
        // next begins.
        end = last ? Hundredths{recorded.time.count + hold.count} : screens[i + 1].time;
        ScreenSnapshot screen = recorded;
        // Held for no time, the last screen shows its cursor.
        const bool cursorBlinks = screen.cursorVisible() && end > recorded.time;
        // A screen that stands for no time gets a single image, with no blinking to follow.
        const bool textBlinks = screen.anyCellBlinks() && end > recorded.time;
        for (Hundredths moment = recorded.time;;) {
            screen.blink = blinkPhaseAt(moment);
            if (!cursorBlinks) screen.blink.cursorShown = true;
            if (maker.next(screen, moment, frame)) take(std::move(frame));
            if (!textBlinks && !cursorBlinks) break;
            // Text turns only at moments when the cursor turns too, so following the cursor covers
            // both.
            moment = cursorBlinks ? nextCursorChange(moment) : nextTextBlinkChange(moment);
            // A change at the very end belongs to the next screen.
            if (moment >= end) break;
        }
    }
    // Zero for a run without screens.
    return end;
}

}  // namespace oxu::tools
