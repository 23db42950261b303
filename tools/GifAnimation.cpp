#include "tools/GifAnimation.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "tools/BlinkMoments.h"
#include "tools/GifEncoder.h"
#include "tools/PictureRenderer.h"

namespace oxu::tools {
namespace {

using platform::Rgb;

std::array<Rgb, 16> coloursOf(const PaletteRegisters& palette) {
    std::array<Rgb, 16> colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = platform::egaToRgb(palette[i]);
    return colours;
}

// One image of the animation: the changed rectangle at the output's scale.
struct Frame {
    Hundredths start;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    PaletteRegisters colours{};
    bool transparency = true;
    int delay = 0;
};

// Follows the display from moment to moment and makes the image that brings the
// animation from what it showed to what the display shows now.
class FrameMaker {
  public:
    FrameMaker(const Cp437Font& font, int scale)
        : font_(font),
          scale_(scale),
          shown_(renderedWidth, renderedHeight),
          next_(renderedWidth, renderedHeight) {}

    // False when the display, blinking text in the screen's phase, looks as it did.
    bool next(const ScreenSnapshot& screen, Hundredths moment, Frame& frame) {
        const std::array<Rgb, 16> colours = coloursOf(screen.palette);
        const bool first = !started_;
        std::array<bool, 16> recoloured{};
        for (std::size_t i = 0; i < 16; ++i)
            recoloured[i] = first || colours[i] != colours_[i];
        const bool phaseChanged = first || screen.blink.textShown != textShown_;

        changed_.clear();
        for (int row = 1; row <= screenRows; ++row) {
            for (int column = 1; column <= screenColumns; ++column) {
                const std::size_t i = cellIndex(row, column);
                const TextCell* cell = screen.cell(row - 1, column - 1);
                const TextCell now = cell ? *cell : TextCell{};
                const platform::CellColours look = platform::decodeAttribute(now.attribute);
                const bool looksTheSame =
                    !first && now == cells_[i] && !(phaseChanged && look.blinks) &&
                    !recoloured[look.foreground] && !recoloured[look.background];
                if (looksTheSame) continue;
                cells_[i] = now;
                drawCell(next_, row, column, now, font_, screen.blink);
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
        started_ = true;
        colours_ = colours;
        textShown_ = screen.blink.textShown;
        if (changed_.empty()) return false;

        int minX = renderedWidth, minY = renderedHeight, maxX = -1, maxY = -1;
        for (const Pixel& p : changed_) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        frame.start = moment;
        frame.colours = screen.palette;
        frame.transparency = !first;
        frame.left = minX * scale_;
        frame.top = minY * scale_;
        frame.width = (maxX - minX + 1) * scale_;
        frame.height = (maxY - minY + 1) * scale_;
        frame.pixels.assign(std::size_t(frame.width) * std::size_t(frame.height),
                            GifEncoder::transparentIndex);
        for (const Pixel& p : changed_) {
            const std::uint8_t index = shown_.at(p.x, p.y);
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
    std::array<Rgb, 16> colours_{};
    bool textShown_ = true;
    IndexImage shown_;            // the indices the animation shows
    IndexImage next_;             // scratch for the cells being drawn anew
    std::vector<Pixel> changed_;  // the pixels that look different now
};

// Encodes the images in batches, each batch on all cores at once, and appends them in
// their order; an image is queued once the next one tells how long it stood.
class ImageQueue {
  public:
    ImageQueue(const GifEncoder& encoder, std::string& file) : encoder_(encoder), file_(file) {}

    void push(Frame frame) {
        if (pending_) queue(frame.start - pendingFrame_.start);
        pendingFrame_ = std::move(frame);
        pending_ = true;
    }
    void finish(Hundredths lastHold) {
        if (pending_) queue(lastHold);
        pending_ = false;
        encodeBatch();
    }

  private:
    static constexpr std::size_t batchSize = 64;

    void queue(Hundredths stood) {
        std::int64_t left = stood.count;
        pendingFrame_.delay = int(std::min<std::int64_t>(left, maxGifDelay));
        left -= pendingFrame_.delay;
        batch_.push_back(std::move(pendingFrame_));
        // Longer than one image can stand: transparent single pixels carry the rest.
        while (left > 0) {
            Frame keep;
            keep.width = keep.height = 1;
            keep.pixels = {GifEncoder::transparentIndex};
            keep.colours = batch_.back().colours;
            keep.delay = int(std::min<std::int64_t>(left, maxGifDelay));
            left -= keep.delay;
            batch_.push_back(std::move(keep));
        }
        if (batch_.size() >= batchSize) encodeBatch();
    }

    void encodeBatch() {
        std::vector<std::string> encoded(batch_.size());
        const std::size_t threads =
            std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), batch_.size());
        std::vector<std::exception_ptr> failures(threads);
        {
            std::vector<std::jthread> workers;
            for (std::size_t t = 0; t < threads; ++t)
                workers.emplace_back([&, t] {
                    try {
                        for (std::size_t i = t; i < batch_.size(); i += threads) {
                            const Frame& f = batch_[i];
                            encoded[i] = encoder_.image({f.left, f.top, f.width, f.height, f.pixels,
                                                         f.colours, f.delay, f.transparency});
                        }
                    } catch (...) {
                        failures[t] = std::current_exception();
                    }
                });
        }
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
        for (const std::string& image : encoded)
            file_ += image;
        batch_.clear();
    }

    const GifEncoder& encoder_;
    std::string& file_;
    bool pending_ = false;
    Frame pendingFrame_;
    std::vector<Frame> batch_;
};

}  // namespace

std::string animatedGif(const RecordedRun& run, const Cp437Font& font,
                        const GifSettings& settings) {
    const std::vector<RecordedScreen>& screens = run.screens;
    const GifEncoder encoder(renderedWidth * settings.scale, renderedHeight * settings.scale,
                             screens.front().palette);
    std::string file = encoder.head(settings.loop);
    FrameMaker maker(font, settings.scale);
    ImageQueue queue(encoder, file);
    Frame frame;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const bool last = i + 1 == screens.size();
        // A screen replaced at the same moment was never seen.
        if (!last && screens[i + 1].time <= screens[i].time) continue;
        ScreenSnapshot screen = screens[i];
        const bool blinks = !last && screen.anyCellBlinks();
        for (Hundredths moment = screens[i].time; last || moment < screens[i + 1].time;
             moment = nextTextBlinkChange(moment)) {
            screen.blink = blinkPhaseAt(moment);
            if (maker.next(screen, moment, frame)) queue.push(std::move(frame));
            if (!blinks) break;
        }
    }
    queue.finish(settings.loop ? loopHold : Hundredths{0});
    file += GifEncoder::trailer;
    return file;
}

}  // namespace oxu::tools
