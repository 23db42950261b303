#include "tools/GifAnimation.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "tools/AnimationFrames.h"
#include "tools/GifEncoder.h"
#include "tools/PictureRenderer.h"

namespace oxu::tools {
namespace {

using platform::Rgb;

static_assert(GifEncoder::transparentIndex == keptIndex);

// One GIF image: an image of the animation and how long it stands.
struct Frame {
    AnimationFrame image;
    int delay = 0;
};

// Encodes the images in batches, each batch on all cores at once, and appends them in
// their order; an image is queued once the next one tells how long it stood.
class ImageQueue {
  public:
    ImageQueue(const GifEncoder& encoder, std::string& file) : encoder_(encoder), file_(file) {}

    void push(AnimationFrame frame) {
        if (pending_) queue(frame.start - pendingFrame_.image.start);
        pendingFrame_.image = std::move(frame);
        pending_ = true;
    }
    // The animation ends at `end`: the last image stands until then.
    void finish(Hundredths end) {
        if (pending_) queue(end - pendingFrame_.image.start);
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
            keep.image.width = keep.image.height = 1;
            keep.image.pixels = {keptIndex};
            keep.image.colours = batch_.back().image.colours;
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
                            const AnimationFrame& f = batch_[i].image;
                            encoded[i] = encoder_.image({f.left, f.top, f.width, f.height, f.pixels,
                                                         f.colours, batch_[i].delay, !f.first});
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
    const GifEncoder encoder(renderedWidth * settings.scale, renderedHeight * settings.scale,
                             run.screens.front().palette);
    std::string file = encoder.head(settings.loop);
    ImageQueue queue(encoder, file);
    const Hundredths end =
        forEachAnimationFrame(run, font, settings.scale, settings.loop ? loopHold : Hundredths{},
                              [&](AnimationFrame&& frame) { queue.push(std::move(frame)); });
    queue.finish(end);
    file += GifEncoder::trailer;
    return file;
}

}  // namespace oxu::tools
