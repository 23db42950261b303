// A recorded run as an asciicast v2 recording: a header line, then one event line for
// each write the terminal machine would make to an 80x25 terminal with direct colour,
// UTF-8 glyphs one cell wide and no REP (the opening bytes, an update at each wait that
// changed what shows, the end with the last screen handed back in the terminal's own
// colours), each stamped with the virtual clock: byte for byte what such a terminal
// gets from the terminal machine.
#pragma once

#include <string>

#include "platform/terminal/TerminalCaps.h"
#include "tools/IntroRecording.h"

namespace oxu::tools {

// What the terminal machine would find on such a terminal: no palette report, no
// synchronized output, no kitty keyboard protocol, no repeat (REP); erasing fills with
// the background; the glyphs drawn one cell wide, as players of the format draw them.
platform::terminal::TerminalCaps castTerminalCaps();

// The whole file, one JSON text a line.
std::string castText(const RecordedRun& run);

}  // namespace oxu::tools
