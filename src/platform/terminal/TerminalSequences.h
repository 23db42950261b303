// The escape sequences that the program sends a terminal: the modes a run sets and puts
// back, the drawing (cursor moves, attributes, erasing, shifting and repeating cells),
// the palette's setting, putting back and resetting, and the start's questions. Each is
// built here and nowhere else. The drawing's are appended to the bytes of an update, so
// that an update allocates nothing once its buffer has grown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/pc/EgaPalette.h"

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

// --- Drawing ------------------------------------------------------------------------------
// The attributes' defaults, in the shorter form once the renderer knows the pen.
inline constexpr std::string_view attributesDefault = "\x1b[m";
// The cursor to the top left, then the whole screen erased.
inline constexpr std::string_view clearScreen = "\x1b[H\x1b[2J";
inline constexpr std::string_view eraseBelow = "\x1b[J";  // from the cursor to the end
inline constexpr std::string_view eraseRight = "\x1b[K";  // from the cursor to the row's end
inline constexpr char carriageReturn = '\r';              // the cursor to the row's first column
inline constexpr char backspace = '\b';                   // the cursor one column left

// The sequences that take a count ("ESC [ n final", the count left out where it is 1).
inline constexpr char cursorUp = 'A';
inline constexpr char cursorDown = 'B';
inline constexpr char cursorForward = 'C';
inline constexpr char cursorBack = 'D';
inline constexpr char deleteCharacters = 'P';  // the rest of the row moves left
inline constexpr char insertCharacters = '@';  // the rest of the row moves right
std::size_t countedLength(int count);
void appendCounted(std::string& out, char final, int count);
// The cursor to `row` and `column`, both from 0 ("ESC [ H" for the top left).
std::size_t cursorToLength(int row, int column);
void appendCursorTo(std::string& out, int row, int column);
// The cursor to `column` (from 0) of its row.
std::size_t columnToLength(int column);
void appendColumnTo(std::string& out, int column);
// REP: the glyph before drawn `count` times more.
void appendRepeat(std::string& out, int count);

// Select graphic rendition: the parameters gathered in `parameters` as one sequence.
void appendSgr(std::string& out, std::string_view parameters);
namespace sgr {
inline constexpr int bold = 1;
inline constexpr int blink = 5;
inline constexpr int reverse = 7;
inline constexpr int normalIntensity = 22;  // bold off
inline constexpr int blinkOff = 25;
inline constexpr int reverseOff = 27;
// One parameter more.
void add(std::string& parameters, int code);
// The terminal's own foreground or background colour.
void addDefaultColour(std::string& parameters, bool background);
// Indexed colour: 0-7 and 8-15 as the 16 colours' own codes, 16-255 of the 256.
void addIndexedColour(std::string& parameters, int index, bool background);
// A 24-bit colour.
void addRgbColour(std::string& parameters, Rgb colour, bool background);
}  // namespace sgr

// --- The palette ------------------------------------------------------------------------
// The colours a palette sequence reaches: 0-15, and 16 for the border where the terminal
// has it (OSC 4 only; the Linux console has 16).
inline constexpr int colourSlots = 16;
inline constexpr int borderSlot = 16;

// A colour as the palette sequences name it: "rgb:rr/gg/bb".
std::string colourText(Rgb colour);
// OSC 4: entry `index` set to a colour (ended by BEL).
std::string paletteSet(int index, Rgb colour);
void appendPaletteSet(std::string& out, int index, Rgb colour);
// OSC 4: entry `index` given a colour as a terminal reported it ("rgb:rrrr/gggg/bbbb",
// ended by ST), or "?" to ask for it.
std::string paletteSetReported(int index, std::string_view colour);
std::string paletteQuery(int index);
// OSC 104: entry `index` back to the terminal's own.
std::string paletteReset(int index);
// The Linux console: "ESC ] P n rrggbb" sets colour n (0-15); "ESC ] R" puts all back.
std::string linuxPaletteSet(int index, Rgb colour);
void appendLinuxPaletteSet(std::string& out, int index, Rgb colour);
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
std::string repeat(int count);  // REP, as appendRepeat gives it

// --- The window (xterm's window operations) ---------------------------------------------
// A request to make the text area `columns` x `rows` cells.
std::string windowResize(int columns, int rows);

}  // namespace oxu::platform::terminal::vt
