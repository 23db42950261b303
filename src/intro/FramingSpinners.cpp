#include "intro/FramingSpinners.h"

#include <array>
#include <string_view>

#include "intro/AnimationRow.h"
#include "intro/WholeNumber.h"

namespace oxu::intro {
namespace {

// One step of a turn: the left text is glyph then space, the right text space then
// glyph, so each glyph carries the space that wipes the cell it has just left.
struct SpinnerStep {
    std::string_view left;
    std::string_view right;
};

// Backslash, hyphen, slash, vertical bar (code page 437 B3h); the right spinner mirrors
// the left one and turns the other way.
constexpr std::array<SpinnerStep, 4> spinnerSteps = {{
    {"\\ ", " /"},
    {"- ", " -"},
    {"/ ", " \\"},
    {"\xB3 ", " \xB3"},
}};

// The start columns; the left spinner comes to rest on the frame's left end, and the
// right glyph, one column right of `rightColumn`, on its right end.
constexpr float leftStart = 30;
constexpr float rightStart = 49;
constexpr int leftLimit = frameLeftEnd;
constexpr int rightLimit = frameRightEnd + 1;
constexpr int colour = 8;
constexpr float stepPause = 0.1f;

}  // namespace

void FramingSpinners(console::Console& console) {
    float leftColumn = leftStart;
    float rightColumn = rightStart;
    while (leftColumn != leftLimit && rightColumn != rightLimit) {
        console.setForeground(colour);
        for (std::size_t step = 0; step < spinnerSteps.size(); ++step) {
            console.moveCursor(animationRow, wholeNumber(leftColumn));
            console.writeLine(spinnerSteps[step].left);
            console.moveCursor(animationRow, wholeNumber(rightColumn));
            console.writeLine(spinnerSteps[step].right);
            console.pause(stepPause);
            // Three moves a turn: the bar of the last step turns in place at the next
            // turn's first step.
            if (step + 1 < spinnerSteps.size()) {
                leftColumn -= 1;
                rightColumn += 1;
            }
        }
    }
}

}  // namespace oxu::intro
