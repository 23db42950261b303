#include "tools/GifAnimation.h"

#include <gtest/gtest.h>

#include "GifReading.h"
#include "RecordSupport.h"
#include "ScratchDirectory.h"
#include "tools/OutputFile.h"

namespace oxu::tools {
namespace {

using namespace testing;

// Plays the GIF back and holds it against the record: an image at each change that
// shows and nowhere else, delays that add up to those moments, each image's colour
// table the palette registers of its moment, and every `every`th picture (and the
// last) pixel for pixel the screen the record shows then. Returns the last picture.
RgbImage expectGifFollowsRecord(const RecordedRun& run, const std::filesystem::path& gif,
                                std::size_t every) {
    const std::vector<RecordedState> states = replayRecord(run.record);
    const std::vector<std::int64_t> starts = visibleChanges(run, states);
    std::int64_t clock = 0;
    std::vector<std::int64_t> imageStarts;
    std::size_t compared = 0;
    RgbImage lastPicture(1, 1);
    const auto played = playGif(gif, [&](std::size_t i, const RgbImage& picture) {
        lastPicture = picture;
        if (i >= starts.size()) return;
        const bool last = i + 1 == starts.size();
        if (i % every != 0 && !last) return;
        const RgbImage want = pictureOf(stateAt(states, starts[i]), blinkShownAt(starts[i]),
                                        cursorShownIn(run, starts[i]));
        ASSERT_TRUE(picture.bytes() == want.bytes()) << "image " << i << " at " << starts[i];
        ++compared;
    });
    if (!played) {
        ADD_FAILURE() << gif << " does not decode";
        return lastPicture;
    }
    EXPECT_EQ(played->width, 720);
    EXPECT_EQ(played->height, 400);
    EXPECT_FALSE(played->loops);
    EXPECT_EQ(played->images.size(), starts.size());
    EXPECT_GE(compared, starts.size() / every);
    for (std::size_t i = 0; i < played->images.size() && i < starts.size(); ++i) {
        const GifImageInfo& image = played->images[i];
        imageStarts.push_back(clock);
        clock += image.delay;
        const RecordedState& state = stateAt(states, starts[i]);
        EXPECT_GE(image.colours.size(), 16u);
        for (std::size_t c = 0; c < 16 && c < image.colours.size(); ++c)
            EXPECT_EQ(image.colours[c], platform::egaToRgb(state.palette[c]))
                << "image " << i << " colour " << c;
        EXPECT_EQ(image.transparent < 0, i == 0) << "image " << i;
    }
    EXPECT_EQ(imageStarts, starts);
    // Played once, the last image stands: no time is given to it.
    EXPECT_EQ(played->images.back().delay, 0);
    return lastPicture;
}

TEST(GifAnimation, FollowsTheRecordOfAWholeRunAndEndsOnTheCredits) {
    const ScratchDirectory scratch;
    const RecordedRun& run = shippedRun();
    writeOutputFile(scratch.path() / "intro.gif", animatedGif(run, unifont(), {}));
    const RgbImage lastPicture = expectGifFollowsRecord(run, scratch.path() / "intro.gif", 25);
    // The credits, the cursor below them.
    RecordedState credits;
    credits.cells = creditsScreen();
    credits.palette = platform::vgaDefaultPalette;
    credits.cursor = {2, 0};
    credits.cursorVisible = true;
    EXPECT_TRUE(lastPicture.bytes() == pictureOf(credits, true, true).bytes());
}

TEST(GifAnimation, BlinksAtTheVgasRate) {
    const ScratchDirectory scratch;
    const RecordedRun& run = blinkingRun();
    writeOutputFile(scratch.path() / "blink.gif", animatedGif(run, unifont(), {}));
    // Every fifth picture: both phases in turn.
    expectGifFollowsRecord(run, scratch.path() / "blink.gif", 5);
}

TEST(GifAnimation, LoopsAndScalesWhenAsked) {
    const ScratchDirectory scratch;
    const RecordedRun& run = blinkingRun();
    writeOutputFile(scratch.path() / "once.gif", animatedGif(run, unifont(), {}));
    writeOutputFile(scratch.path() / "loop.gif", animatedGif(run, unifont(), {3, true}));
    std::vector<RgbImage> once, looped;
    const auto playedOnce = playGif(scratch.path() / "once.gif",
                                    [&](std::size_t, const RgbImage& p) { once.push_back(p); });
    const auto playedLoop = playGif(scratch.path() / "loop.gif",
                                    [&](std::size_t, const RgbImage& p) { looped.push_back(p); });
    ASSERT_TRUE(playedOnce && playedLoop);
    EXPECT_TRUE(playedLoop->loops);
    EXPECT_EQ(playedLoop->width, 2160);
    EXPECT_EQ(playedLoop->height, 1200);
    const std::size_t held = playedOnce->images.size() - 1;  // the credits' first image
    ASSERT_GT(playedLoop->images.size(), held + 1);
    for (std::size_t i = 0; i < held; ++i)
        EXPECT_EQ(playedLoop->images[i].delay, playedOnce->images[i].delay) << i;
    // Before it starts again, the credits hold three seconds, the cursor blinking below
    // them at the VGA's rate: on and off some 26 times.
    int hold = 0;
    for (std::size_t i = held; i < playedLoop->images.size(); ++i)
        hold += playedLoop->images[i].delay;
    EXPECT_EQ(hold, 300);
    EXPECT_GE(playedLoop->images.size() - held, 24u);
    EXPECT_FALSE(looped[held].bytes() == looped[held + 1].bytes());
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 2160; ++x)
            ASSERT_EQ(looped[held - 1].at(x, y), once[held - 1].at(x / 3, y / 3)) << x << "," << y;
}

}  // namespace
}  // namespace oxu::tools
