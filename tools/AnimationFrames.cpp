#include "tools/AnimationFrames.h"

#include <algorithm>
#include <array>

#include "tools/BlinkMoments.h"
#include "tools/PictureRenderer.h"

namespace oxu::tools {
namespace {

using platform::Rgb;
using platform::VgaRaster;

// Follows the display from moment to moment and makes the image that brings the
// animation from what it showed to what the display shows now.
class FrameMaker {
  public:
    FrameMaker(const Cp437Font& font, int scale) : raster_(font), scale_(scale) {}

    // False when the display, blinking text and the cursor in the screen's phase of the
    // blink, looks as it did.
    bool next(const ScreenSnapshot& screen, Hundredths moment, AnimationFrame& frame) {
        const platform::RasterChanges changes = raster_.draw(screen);
        const std::array<Rgb, 16> colours = platform::registerColours(screen.palette);
        const bool first = !started_;
        if (first) shown_.assign(raster_.dots().begin(), raster_.dots().end());

        changed_.clear();
        const int width = raster_.width();
        for (const platform::DotRectangle& r : changes.changed) {
            for (int y = r.top; y < r.top + r.height; ++y) {
                std::uint8_t* shown = shown_.data() + std::size_t(y) * std::size_t(width);
                const std::uint8_t* drawn = raster_.row(y);
                for (int x = r.left; x < r.left + r.width; ++x) {
                    // The animation shows colours_[shown[x]]: a dot whose new index has
                    // that colour need not be drawn, but takes the index, so that a later
                    // change of either register is followed.
                    const bool differs = first || colours[drawn[x]] != colours_[shown[x]];
                    shown[x] = drawn[x];
                    if (differs) changed_.push_back({x, y});
                }
            }
        }
        started_ = true;
        colours_ = colours;
        if (changed_.empty()) return false;

        int minX = raster_.width(), minY = raster_.height(), maxX = -1, maxY = -1;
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
        frame.pixels.assign(std::size_t(frame.width) * std::size_t(frame.height), keptIndex);
        for (const Pixel& p : changed_) {
            const std::uint8_t index = raster_.at(p.x, p.y);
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

    VgaRaster raster_;
    int scale_;
    bool started_ = false;
    std::array<Rgb, 16> colours_{};
    std::vector<std::uint8_t> shown_;  // the indices the animation shows
    std::vector<Pixel> changed_;       // the dots that look different now
};

}  // namespace

Hundredths forEachAnimationFrame(const RecordedRun& run, const Cp437Font& font, int scale,
                                 Hundredths hold,
                                 const std::function<void(AnimationFrame&&)>& take) {
    const std::vector<RecordedScreen>& screens = run.screens;
    FrameMaker maker(font, scale);
    AnimationFrame frame;
    Hundredths end{};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const RecordedScreen& recorded = screens[i];
        const bool last = i + 1 == screens.size();
        end = last ? Hundredths{recorded.time.count + hold.count} : screens[i + 1].time;
        ScreenSnapshot screen = recorded;
        // Held for no time, the last screen shows its cursor.
        const bool cursorBlinks = screen.cursorVisible() && end > recorded.time;
        const bool textBlinks = screen.anyCellBlinks() && end > recorded.time;
        for (Hundredths moment = recorded.time;;) {
            screen.blink = blinkPhaseAt(moment);
            if (!cursorBlinks) screen.blink.cursorShown = true;
            if (maker.next(screen, moment, frame)) take(std::move(frame));
            if (!textBlinks && !cursorBlinks) break;
            moment = cursorBlinks ? nextCursorChange(moment) : nextTextBlinkChange(moment);
            if (moment >= end) break;
        }
    }
    return end;
}

}  // namespace oxu::tools
