// What the recorder's tests share: the shipped picture and the font, the run's screens
// as the simulated PC's own record tells them (rebuilt here from its display changes,
// never from the recorder's screens), how a cell looks, and the VGA's blink typed out
// on its own: 70 frames a second, the phase turning every 16 frames from the start.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/EgaPalette.h"
#include "simulation/ScreenRecord.h"
#include "tools/IntroRecording.h"
#include "tools/PictureFile.h"
#include "tools/RgbImage.h"
#include "tools/UnifontFont.h"

namespace oxu::tools::testing {

// The built ZOVIVAV.DAT ($OXU_PICTURE).
std::vector<std::uint8_t> shippedPicture();
const Cp437Font& unifont();

// Whether blinking text shows its foreground at hundredth h of the run: the VGA draws
// 25 175 000 / (800 x 449) frames a second, so frame h x 5035 / 7184 is on screen at
// hundredth h, and the blink turns every 16 frames.
constexpr bool blinkShownAt(std::int64_t h) {
    const std::int64_t vgaFrame = h * 5035 / 7184;
    return vgaFrame / 16 % 2 == 0;
}

// Whether the hardware cursor shows at hundredth h: it turns every 8 of the VGA's frames.
constexpr bool cursorShownAt(std::int64_t h) {
    return h * 5035 / 7184 / 8 % 2 == 0;
}

// The display from `start` until the next state's start, as the record tells it.
struct RecordedState {
    std::int64_t start = 0;  // hundredths
    ScreenCells cells;
    platform::PaletteRegisters palette{};
    platform::BiosPosition cursor;  // from 0
    bool cursorVisible = false;     // by its shape: the intro uses only the BIOS underline
};

// One state per moment at which the record has changes, after all of them.
std::vector<RecordedState> replayRecord(const simulation::ScreenRecord& record);
// The state shown at hundredth h.
const RecordedState& stateAt(const std::vector<RecordedState>& states, std::int64_t h);

// Whether pixel x (0-8) of line y of a cell of the VGA's 9 x 16 is lit for a glyph: its
// 8 dots as the font has them, and a ninth that repeats the eighth for the line-drawing
// glyphs C0h-DFh and is unlit for the others.
bool cellPixelLit(std::uint8_t glyph, int x, int y);
// A state drawn as 720x400 pixels: cells of 9x16 (cellPixelLit), lit pixels in the
// cell's foreground colour (its background when blinking text is hidden), the others in
// its background colour, both through the state's palette registers; a visible cursor,
// when `cursorShown`, as the VGA's underline on lines 13 and 14 across its cell in the
// cell's foreground colour (register 7's where that is the background's).
RgbImage pictureOf(const RecordedState& state, bool blinkShown, bool cursorShown = false);
// Whether two states look the same, pixel for pixel.
bool looksTheSame(const RecordedState& a, bool blinkShownA, const RecordedState& b,
                  bool blinkShownB, bool cursorShownA = false, bool cursorShownB = false);
bool hasBlinkingCell(const RecordedState& state);

// Whether the cursor shows at hundredth h of a run played once: the last image shows it.
bool cursorShownIn(const RecordedRun& run, std::int64_t h);
// When each image of an animation of the run, played once, should start, as the record
// tells it: the first hundredth, and every hundredth at which the screen looks
// different from the one before.
std::vector<std::int64_t> visibleChanges(const RecordedRun& run,
                                         const std::vector<RecordedState>& states);

// The text of a row (from 1) of a state, glyph bytes.
std::string rowText(const RecordedState& state, int row);

// The credits screen the intro ends on: the two lines in colour 7 at the top of a
// blank screen, typed out here.
ScreenCells creditsScreen();

// A blank picture but for two cells: (5, 10) a blinking "A" in yellow on blue, and
// (5, 11) a "B" in the same colours that does not blink.
std::vector<std::uint8_t> blinkingPicture();

// Recorded once for all tests: the shipped picture with Esc at its default moment, and
// the blinking picture with Esc typed at 1 s, taken by the marquee's first poll.
const RecordedRun& shippedRun();
const RecordedRun& blinkingRun();

}  // namespace oxu::tools::testing
