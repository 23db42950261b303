// The animated WebP played back with libwebp's own decoder and held against the record:
// an image at each change that shows, at its moment, every pixel exact.
#include "tools/AnimatedWebp.h"

#include <gtest/gtest.h>
#include <webp/demux.h>

#include "RecordSupport.h"

namespace oxu::tools {
namespace {

using namespace testing;

struct Played {
    int width = 0, height = 0, loops = -1;
    std::vector<std::int64_t> starts;  // hundredths
};

// Decodes the file and holds every `every`th picture (and the last) against the record,
// each pixel a scale x scale square; a looping one blinks the cursor as it holds the end.
Played expectWebpFollowsRecord(const RecordedRun& run, const std::string& file, int scale,
                               std::size_t every, bool loops = false) {
    const std::vector<RecordedState> states = replayRecord(run.record);
    Played played;
    WebPAnimDecoderOptions options;
    EXPECT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_RGBA;
    const WebPData data{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) {
        ADD_FAILURE() << "the file does not decode";
        return played;
    }
    WebPAnimInfo info;
    EXPECT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
    played.width = int(info.canvas_width);
    played.height = int(info.canvas_height);
    played.loops = int(info.loop_count);
    int shownSince = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* rgba = nullptr;
        int endsAt = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &endsAt)) {
            ADD_FAILURE() << "image " << played.starts.size() << " does not decode";
            break;
        }
        EXPECT_EQ(shownSince % 10, 0) << "timing in hundredths";
        const std::int64_t h = shownSince / 10;
        const std::size_t i = played.starts.size();
        played.starts.push_back(h);
        shownSince = endsAt;
        if (i % every != 0 && WebPAnimDecoderHasMoreFrames(decoder)) continue;
        const bool cursor = loops ? cursorShownAt(h) : cursorShownIn(run, h);
        const RgbImage want = pictureOf(stateAt(states, h), blinkShownAt(h), cursor);
        bool exact = true;
        for (int y = 0; y < played.height && exact; ++y)
            for (int x = 0; x < played.width && exact; ++x) {
                const std::uint8_t* p =
                    rgba + (std::size_t(y) * std::size_t(played.width) + std::size_t(x)) * 4;
                exact = Rgb{p[0], p[1], p[2]} == want.at(x / scale, y / scale) && p[3] == 255;
                EXPECT_TRUE(exact) << "image " << i << " at " << h << ", pixel " << x << "," << y;
            }
    }
    WebPAnimDecoderDelete(decoder);
    return played;
}

TEST(WebpAnimation, FollowsTheRecordOfAWholeRunExactlyInUnderAMegabyte) {
    const RecordedRun& run = shippedRun();
    const std::string file = animatedWebp(run, unifont(), {});
    EXPECT_LT(file.size(), 1'000'000u) << "the README's animation";
    const Played played = expectWebpFollowsRecord(run, file, 1, 25);
    EXPECT_EQ(played.width, 720);
    EXPECT_EQ(played.height, 400);
    EXPECT_EQ(played.loops, 1);
    EXPECT_EQ(played.starts, visibleChanges(run, replayRecord(run.record)));
}

TEST(WebpAnimation, BlinksAtTheVgasRateAndLoopsAtScaleWhenAsked) {
    const RecordedRun& run = blinkingRun();
    const Played played =
        expectWebpFollowsRecord(run, animatedWebp(run, unifont(), {2, true}), 2, 5, true);
    EXPECT_EQ(played.width, 1440);
    EXPECT_EQ(played.height, 800);
    EXPECT_EQ(played.loops, 0) << "for ever";
    // Up to the credits as played once; then the credits hold, the cursor blinking.
    const std::vector<std::int64_t> once = visibleChanges(run, replayRecord(run.record));
    ASSERT_GT(played.starts.size(), once.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), played.starts.begin()));
}

}  // namespace
}  // namespace oxu::tools
