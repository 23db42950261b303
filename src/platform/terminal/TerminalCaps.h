// What the terminal can do, found once at the start: its terminfo entry, COLORTERM,
// the locale's character set, and the replies to one round of queries read within a
// short time-out. The round asks for the cursor position, the palette colours, the
// width of glyphs that terminals may draw two cells wide, whether the repeat that
// terminfo names works, whether a palette change takes effect (one entry set and read
// back), synchronized output, the kitty keyboard protocol and the device attributes,
// which every terminal answers, last.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EgaPalette.h"
#include "platform/terminal/VtRenderer.h"

namespace oxu::platform::terminal {

// What the terminfo entry and the environment say.
struct TerminalDescription {
    std::optional<int> colours;  // nothing: no terminfo entry

    bool directColour = false;
    bool backgroundColourErase = false;
    bool repeat = false;  // terminfo's "rep": the last glyph drawn again n times
    bool utf8 = false;
    // The Linux virtual console: its palette is set with "ESC ] P", put back with
    // "ESC ] R", and cannot be queried.
    bool linuxConsole = false;
};

// The palette entry the query round sets and reads back, and the colour it sets: close
// to the usual red of entry 1, so that a round cut short by the time-out, on a
// terminal that cannot reset one entry, leaves hardly a visible change.
inline constexpr int probedEntry = 1;
inline constexpr Rgb probeColour{0xcd, 0x01, 0x00};

// The replies found in the bytes a terminal sent back.
struct QueryReplies {
    // Row, column from 1, in order; a report with a number beyond 65535 is none.
    std::vector<std::pair<int, int>> cursorReports;
    // Colours as reported before the probe, in their canonical form (canonicalColour).
    std::array<std::optional<std::string>, 17> palette;
    std::optional<std::string> probeReadBack;  // the probed entry after it was set
    std::optional<bool> synchronizedOutput;    // DEC mode 2026 known (and usable)
    bool kittyKeyboard = false;
    bool deviceAttributes = false;  // the reply that ends the round came
    std::string otherBytes;         // bytes that were no reply: keys typed meanwhile
};

// The query for a terminal so described, as one write.
std::string capabilityQuery(const TerminalDescription& description);
// Sorts what the terminal sent into replies and other bytes. A string reply (OSC) may
// end with BEL, with ST (ESC \) or with a lone ESC that the next reply's ESC follows. An
// unfinished sequence at the end is left out and its length returned in `unfinished`,
// unless `final`.
QueryReplies parseReplies(std::string_view bytes, bool final, std::size_t* unfinished = nullptr);

// A colour of the form "rgb:r/g/b", each part 1 to 4 hex digits, in 8 bits a channel.
std::optional<Rgb> parseRgbColour(std::string_view text);
// The same colour in the one form that is sent back to a terminal, "rgb:rrrr/gggg/bbbb"
// (16 bits a channel, lower-case hex); nothing for any other text.
std::optional<std::string> canonicalColour(std::string_view text);

// Whether the palette change that the round made was seen: the probed entry read back
// in the colour that was set.
bool paletteChangeSeen(const QueryReplies& replies);
// Whether the repeat that terminfo names drew its glyph again (the round tries it).
bool repeatSeen(const TerminalDescription& description, const QueryReplies& replies);
// Whether the glyphs that the round measured each took one cell.
bool glyphWidthsSeenNarrow(const TerminalDescription& description, const QueryReplies& replies);

// Reads the terminfo entry of `term` (may be empty) and the environment's COLORTERM and
// locale.
TerminalDescription describeTerminal(const char* term, const char* colorTerm);

struct TerminalCaps {
    RendererOptions renderer;
    bool kittyKeyboard = false;
    int columns = 80;
    int rows = 25;
    std::optional<std::pair<int, int>> cursor;  // row, column from 1
    // Palette mode: the user's colours 0-16 as the terminal reported them, to put back;
    // an entry it did not report is reset.
    std::array<std::optional<std::string>, 17> savedPalette;
    std::string typedBytes;  // input that came with the replies
    bool answered = false;   // the terminal answered the round of queries
};

// Chooses the colour mode and the renderer's options from the description and replies.
TerminalCaps decideCaps(const TerminalDescription& description, const QueryReplies& replies,
                        std::optional<ColourMode> forced);

// The whole detection on terminal `fd`, already in raw mode: sends the query, waits at
// most `timeout` for the replies (less when an ending signal comes, whose pipe `wakeFd`
// wakes the wait; -1: none) and gives the probed palette entry back. The environment
// variable OXU_TERMINAL_COLOURS (palette, direct, 256, 16, monochrome) forces a colour
// mode.
TerminalCaps detectCaps(int fd, std::chrono::milliseconds timeout, int wakeFd);

std::optional<ColourMode> colourModeFromName(std::string_view name);

}  // namespace oxu::platform::terminal
