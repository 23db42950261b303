#include "intro/ClosingSweep.h"

#include <array>
#include <string_view>

#include "intro/AnimationRow.h"
#include "intro/WholeNumber.h"

namespace oxu::intro {
namespace {

constexpr int leftEnd = frameLeftEnd;
constexpr int rightEnd = frameRightEnd;
// The sweeps meet in the middle of the row; the columns always add up to 80.
constexpr int sweepMeetsLeft = 41;
constexpr int sweepMeetsRight = 39;
constexpr int lastBlankColumn = 40;

constexpr std::string_view bar = "\xB3";  // code page 437 light vertical
constexpr std::string_view leftUnwind = "/";
constexpr std::string_view rightUnwind = "\\";
constexpr std::string_view flatEnd = "-";
constexpr std::string_view leftSweepText = " -";
constexpr std::string_view rightSweepText = "- ";
constexpr std::string_view lastBlank = " ";

constexpr std::array<int, 4> flashColours{7, 15, 7, 8};
constexpr int sweepColour = 8;
constexpr int blankColour = 0;
constexpr int creditColour = 7;

constexpr std::string_view artworkCredit = "artwork by fen mirow [oxu]";
constexpr std::string_view codeCredit = "coded by ombrelux [oxu]";

constexpr float stepPause = 0.1f;
constexpr float unwindPause = 0.15f;
constexpr float lastHold = 1.0f;

void writeAt(console::Console& console, float column, std::string_view text) {
    console.moveCursor(animationRow, wholeNumber(column));
    console.writeLine(text);
}

void writeEnds(console::Console& console, std::string_view left, std::string_view right) {
    writeAt(console, leftEnd, left);
    writeAt(console, rightEnd, right);
}

}  // namespace

void ClosingSweep(console::Console& console) {
    for (const int colour : flashColours) {
        console.setForeground(colour);
        writeEnds(console, bar, bar);
        console.pause(stepPause);
    }

    writeEnds(console, leftUnwind, rightUnwind);
    console.pause(unwindPause);
    writeEnds(console, flatEnd, flatEnd);
    console.pause(stepPause);

    float leftColumn = leftEnd;
    float rightColumn = rightEnd;
    while (leftColumn != sweepMeetsLeft && rightColumn != sweepMeetsRight) {
        console.setForeground(sweepColour);
        writeAt(console, leftColumn, leftSweepText);
        writeAt(console, rightColumn, rightSweepText);
        console.pause(stepPause);
        leftColumn += 1;
        rightColumn -= 1;
    }

    console.setForeground(blankColour);
    writeAt(console, lastBlankColumn, lastBlank);
    console.pause(lastHold);

    console.clearScreen();
    console.setForeground(creditColour);
    console.writeLine(artworkCredit);
    console.writeLine(codeCredit);
}

}  // namespace oxu::intro
