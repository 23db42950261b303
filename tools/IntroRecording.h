// Runs the whole intro (start-up, the four stages, the end) on the simulated PC with an
// exact hundredths clock, and keeps what its display showed: one screen at each wait
// after the display changed, as the terminal machine sends an update at each wait.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc/ScreenSnapshot.h"
#include "simulation/ScreenRecord.h"
#include "tools/Hundredths.h"

namespace oxu::tools {

// What the display showed from one moment of a run until the next; blinking text and the
// cursor in their shown phase.
struct RecordedScreen : platform::ScreenSnapshot {
    Hundredths time;
};

struct RunSettings {
    // The bytes of the picture file in the current directory; nothing: there is no such
    // file.
    std::optional<std::vector<std::uint8_t>> picture;
    // When Esc is pressed. A key prompt that waits after that moment (the prompt of a
    // failed run, when Esc came before it) is answered by Esc a hundredth later.
    Hundredths esc;
};

// Esc pressed while the last frame of the marquee's first pass shows, so that the
// marquee runs exactly one full pass and the next pass's first poll takes it.
inline constexpr Hundredths defaultEsc{7527};

struct RecordedRun {
    // In time order, each at a later moment than the one before. The first shows the
    // display at 0; each later one shows it from its time until the next; the last is
    // the display at the program's end, with the cursor shown as the terminal is left.
    std::vector<RecordedScreen> screens;
    Hundredths end;
    int exitCode = 0;
    // Every single change of the display, as the simulated PC noted it.
    simulation::ScreenRecord record{{}};
};

// A run that does not end within a few minutes after Esc is a ToolError.
RecordedRun recordIntro(const RunSettings& settings);

// The screen shown at a moment; past the end, the screen the run left.
const RecordedScreen& screenAt(const RecordedRun& run, Hundredths moment);

}  // namespace oxu::tools
