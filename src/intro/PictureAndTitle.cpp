#include "intro/PictureAndTitle.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "intro/AnimationRow.h"
#include "intro/PictureFileName.h"

namespace oxu::intro {
namespace {

constexpr float pictureHold = 0.1f;

// Row 21, columns 32-48: every write fills the whole window and nothing beside it.
constexpr int titleRow = animationRow;
constexpr int titleColumn = 32;
constexpr std::size_t windowWidth = 17;
constexpr int titleColour = 15;

// The coder's handle, "presents", and the group's credit.
constexpr std::string_view titleLine = "ombrelux presents an oxu production";
constexpr std::string_view opening = titleLine.substr(0, windowWidth);
constexpr std::string_view closing = titleLine.substr(titleLine.size() - windowWidth);
static_assert(titleLine.size() == 2 * windowWidth + 1);

constexpr float framePause = 0.15f;
constexpr float holdPause = 1.5f;

struct TitleFrame {
    std::string text;
    std::optional<float> pause;  // none: the next frame follows at once
};

struct FadeStep {
    int colour;
    float pause;
};

// Light grey, dark grey, black: the title dims twice and goes dark.
constexpr std::array<FadeStep, 3> fadeSteps = {{{7, 0.15f}, {8, 0.15f}, {0, 1.0f}}};

// Slide-in: frame k + 1 holds the last k characters of the opening, padded with blanks,
// until frame 18 shows it whole. Scroll: frame 18 + j holds the line from its
// character j + 1 on, until frame 36 shows the closing credit.
std::array<TitleFrame, 36> titleFrames() {
    std::array<TitleFrame, 36> frames;
    for (std::size_t k = 0; k <= windowWidth; ++k) {
        std::string text(opening.substr(windowWidth - k));
        text.resize(windowWidth, ' ');
        frames[k] = {std::move(text), framePause};
    }
    for (std::size_t j = 1; j <= windowWidth + 1; ++j)
        frames[windowWidth + j] = {std::string(titleLine.substr(j, windowWidth)), framePause};
    frames[10].pause.reset();  // frame 11: on screen for one write only
    frames[17].pause = holdPause;
    frames[35].pause = holdPause;
    return frames;
}

}  // namespace

void PictureAndTitle(console::Console& console) {
    console.loadPicture(pictureFileName);
    console.pause(pictureHold);

    console.setForeground(titleColour);
    for (const TitleFrame& frame : titleFrames()) {
        console.moveCursor(titleRow, titleColumn);
        console.writeLine(frame.text);
        if (frame.pause) console.pause(*frame.pause);
    }

    for (const FadeStep& step : fadeSteps) {
        console.setForeground(step.colour);
        console.moveCursor(titleRow, titleColumn);
        console.writeLine(closing);
        console.pause(step.pause);
    }
}

}  // namespace oxu::intro
