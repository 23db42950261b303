#include "intro/RosterMarquee.h"

#include <array>
#include <string>
#include <string_view>

#include "intro/AnimationRow.h"
#include "intro/WholeNumber.h"

namespace oxu::intro {
namespace {

// The group's roster; entries end in the same five-character separator.
constexpr std::string_view rosterText =
    "ochre xylem ushers  -  founder: fen mirow  -  senior staff: gulvane, tin heron, "
    "selwyna  -  aritsts: ombrelux, moss pilgrim, quartzpinto, selwyna, dr. quib, ploven, "
    "seven latitudes, pinecobble, quenbat  -  muscians: tin heron  -  lit: sir amber  -  ";

// The joining message; the number lies in the range kept for fiction, so it reaches no one.
constexpr std::string_view joiningText =
    "if you are interested in joining oxu call null gate at (555) 555-0147  ";

static_assert(rosterText.size() == 249);
static_assert(joiningText.size() == 71);

// The window between the frame ends.
constexpr int windowRow = animationRow;
constexpr int windowColumn = frameWindowColumn;
constexpr std::size_t windowWidth = frameWindowWidth;

constexpr int textColour = 1;
constexpr std::uint8_t pulseRegister = 1;
// Blues and cyans that register 1 steps through, one value a frame.
constexpr std::array<float, 8> pulseCycle{9, 3, 11, 15, 11, 3, 9, 1};

constexpr float framePause = 0.15f;
// Esc as the key poll gives it: one byte, code 27. An extended key never matches.
constexpr std::string_view escape = "\x1b";

// The message of one pass: the window's width of blanks on either side, so that the
// text enters from the right edge and leaves by the left one.
std::string buildRosterMessage(console::Console& console) {
    const std::string blanks(windowWidth, ' ');
    console.claimStringSpace(blanks.size() + rosterText.size() + joiningText.size() +
                             blanks.size());
    std::string message(rosterText);
    message += joiningText;
    return blanks + message + blanks;
}

}  // namespace

void RosterMarquee(console::Console& console) {
    console.setForeground(textColour);
    for (;;) {
        if (console.pollKey() == escape) return;

        const std::string rosterMessage = buildRosterMessage(console);
        float pulseValue = pulseCycle[0];
        float pulseStep = 1;
        const float frameCount = float(rosterMessage.size() - windowWidth);

        for (float frameIndex = 1; frameIndex <= frameCount; frameIndex += 1) {
            console.moveCursor(windowRow, windowColumn);
            console.setPaletteRegister(pulseRegister, wholeNumber(pulseValue));
            pulseStep = pulseStep == float(pulseCycle.size()) ? 1 : pulseStep + 1;
            pulseValue = pulseCycle[std::size_t(wholeNumber(pulseStep)) - 1];
            const std::size_t first = std::size_t(wholeNumber(frameIndex)) - 1;
            console.writeText(std::string_view(rosterMessage).substr(first, windowWidth));
            console.pause(framePause);
            if (console.pollKey() == escape) return;
        }
    }
}

}  // namespace oxu::intro
