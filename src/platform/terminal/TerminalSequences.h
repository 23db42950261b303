// The escape sequences that the program sends a terminal beyond the drawing of cells
// (which the renderer builds: cursor moves, attributes, erasing, REP): the modes a run
// sets and puts back, the palette's setting, putting back and resetting, and the start's
// questions. Each is built here and nowhere else.
#pragma once

#include <string>
#include <string_view>

#include "platform/EgaPalette.h"

namespace oxu::platform::terminal::vt {

// --- Modes ----------------------------------------------------------------------------
inline constexpr std::string_view autowrapOff = "\x1b[?7l";
inline constexpr std::string_view autowrapOn = "\x1b[?7h";
inline constexpr std::string_view cursorHide = "\x1b[?25l";
inline constexpr std::string_view cursorShow = "\x1b[?25h";
inline constexpr std::string_view synchronizedBegin = "\x1b[?2026h";
inline constexpr std::string_view synchronizedEnd = "\x1b[?2026l";
// The kitty keyboard protocol's first flag pushed, and popped: Esc as an unambiguous
// sequence while the run has the terminal.
inline constexpr std::string_view kittyKeysPush = "\x1b[>1u";
inline constexpr std::string_view kittyKeysPop = "\x1b[<u";
inline constexpr std::string_view attributesReset = "\x1b[0m";
// ST: ends a control string (a sixel image, a kitty command) that was cut short; alone,
// nothing.
inline constexpr std::string_view stringTerminator = "\x1b\\";
// The alternate screen, entered with the cursor saved and left with it restored: what
// the primary screen shows stays as it was.
inline constexpr std::string_view alternateScreenOn = "\x1b[?1049h";
inline constexpr std::string_view alternateScreenOff = "\x1b[?1049l";

// --- The palette ------------------------------------------------------------------------
// The colours a palette sequence reaches: 0-15, and 16 for the border where the terminal
// has it (OSC 4 only; the Linux console has 16).
inline constexpr int colourSlots = 16;
inline constexpr int borderSlot = 16;

// A colour as the palette sequences name it: "rgb:rr/gg/bb".
std::string colourText(Rgb colour);
// OSC 4: entry `index` set to a colour (ended by BEL).
std::string paletteSet(int index, Rgb colour);
// OSC 4: entry `index` given a colour as a terminal reported it ("rgb:rrrr/gggg/bbbb",
// ended by ST), or "?" to ask for it.
std::string paletteSetReported(int index, std::string_view colour);
std::string paletteQuery(int index);
// OSC 104: entry `index` back to the terminal's own.
std::string paletteReset(int index);
// The Linux console: "ESC ] P n rrggbb" sets colour n (0-15); "ESC ] R" puts all back.
std::string linuxPaletteSet(int index, Rgb colour);
inline constexpr std::string_view linuxPaletteReset = "\x1b]R";

// --- Questions --------------------------------------------------------------------------
inline constexpr std::string_view cursorPositionQuery = "\x1b[6n";
inline constexpr std::string_view cursorHome = "\x1b[H";
// The cursor to column 1 of `row` (from 1).
std::string cursorToRow(int row);
inline constexpr std::string_view synchronizedQuery = "\x1b[?2026$p";
inline constexpr std::string_view kittyKeysQuery = "\x1b[?u";
// Primary device attributes: every terminal answers it.
inline constexpr std::string_view deviceAttributesQuery = "\x1b[c";
// REP: the glyph before drawn `count` times more.
std::string repeat(int count);

// --- The window (xterm's window operations) ---------------------------------------------
// A request to make the text area `columns` x `rows` cells.
std::string windowResize(int columns, int rows);

}  // namespace oxu::platform::terminal::vt
