#include "tools/IntroRecording.h"

#include <gtest/gtest.h>

#include <optional>

#include "RecordSupport.h"

namespace oxu::tools {
namespace {

using namespace testing;

int marqueeFrames(const RecordedRun& run) {
    int frames = 0;
    for (const simulation::ScreenEvent& e : run.record.events())
        frames += e.kind == platform::DisplayChangeKind::Palette && e.reg == 1;
    return frames;
}

// Each screen kept shows for a while: none stands at the moment of the one before.
void expectEachScreenLater(const RecordedRun& run) {
    for (std::size_t i = 1; i < run.screens.size(); ++i)
        EXPECT_LT(run.screens[i - 1].time.count, run.screens[i].time.count) << "screen " << i;
}

TEST(IntroRecording, TheDefaultEscComesRightAfterTheMarqueesFirstFullPass) {
    const RecordedRun& run = shippedRun();
    EXPECT_EQ(run.exitCode, 0);
    // One register 1 setting a marquee frame, and a pass is 393 frames.
    EXPECT_EQ(marqueeFrames(run), 393);
    const std::vector<RecordedState> states = replayRecord(run.record);
    EXPECT_EQ(stateAt(states, run.end.count).cells, creditsScreen());
    // The sweep starts right after the poll that took Esc and lasts at least 5.45 s.
    EXPECT_GT(run.end, defaultEsc + Hundredths{545});
    EXPECT_LT(run.end, defaultEsc + Hundredths{545 + 16 + 45});

    // The screens kept are what the record shows at their moments, and the last is the
    // end with the cursor shown.
    for (const RecordedScreen& screen : run.screens) {
        const ScreenCells& recorded = stateAt(states, screen.time.count).cells;
        ASSERT_EQ(screen.cells, std::vector<TextCell>(recorded.begin(), recorded.end()))
            << screen.time.count;
    }
    EXPECT_EQ(run.screens.back().time, run.end);
    EXPECT_TRUE(run.screens.back().cursorVisible());
    expectEachScreenLater(run);
}

struct MissingPictureCase {
    const char* name;
    Hundredths esc;
    Hundredths end;  // the key prompt is answered then, and the program ends
};
void PrintTo(const MissingPictureCase& c, std::ostream* os) {
    *os << c.name;
}

class MissingPicture : public ::testing::TestWithParam<MissingPictureCase> {};

TEST_P(MissingPicture, RecordsTheReportAndThePromptAsAtAConsole) {
    const RecordedRun run = recordIntro({std::nullopt, GetParam().esc});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.end, GetParam().end);
    const std::vector<RecordedState> states = replayRecord(run.record);
    std::string screen;
    for (int row = 1; row <= 25; ++row)
        screen += rowText(stateAt(states, run.end.count), row) + "\n";
    EXPECT_NE(screen.find("File not found in module OXUINTRO at address"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos) << screen;
    // The report stands from the start until the key.
    EXPECT_EQ(stateAt(states, 0).cells, stateAt(states, run.end.count).cells);
    expectEachScreenLater(run);
}

INSTANTIATE_TEST_SUITE_P(
    IntroRecording, MissingPicture,
    ::testing::Values(MissingPictureCase{"EscAnswersThePrompt", {300}, {300}},
                      // Esc before the prompt is dropped by it: Esc again a hundredth later.
                      MissingPictureCase{"EscBeforeThePrompt", {0}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxu::tools
