// The VGA's blink of text and cursor in time.
#include "platform/pc/VgaBlink.h"

#include <gtest/gtest.h>

namespace oxu::platform {
namespace {

double frames(double n) {
    return n / vgaFrameHertz;
}

TEST(VgaBlink, TextBlinksEvery16FramesAndTheCursorEvery8) {
    EXPECT_NEAR(vgaFrameHertz, 70.086, 0.001);
    struct Case {
        double at;
        BlinkPhase phase;
    };
    const Case cases[] = {
        {0.0, {true, true}},           {frames(7.5), {true, true}},
        {frames(8.5), {true, false}},  {frames(15.5), {true, false}},
        {frames(16.5), {false, true}}, {frames(24.5), {false, false}},
        {frames(32.5), {true, true}},  {-1.0, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(blinkPhaseAt(c.at), c.phase);
    }
}

TEST(VgaBlink, TheNextChangeIsTheNextEighthFrame) {
    EXPECT_NEAR(nextBlinkChange(0.0), frames(8), 1e-9);
    EXPECT_NEAR(nextBlinkChange(frames(8.5)), frames(16), 1e-9);
    EXPECT_NEAR(nextBlinkChange(frames(31.9)), frames(32), 1e-9);
    EXPECT_NEAR(nextTextBlinkChange(frames(8.5)), frames(16), 1e-9);
    EXPECT_NEAR(nextTextBlinkChange(frames(16.5)), frames(32), 1e-9);
    // Just after the change the phase is the new one.
    const double change = nextBlinkChange(frames(12));
    EXPECT_NE(blinkPhaseAt(change + 1e-6), blinkPhaseAt(change - 1e-6));
}

}  // namespace
}  // namespace oxu::platform
