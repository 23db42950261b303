// What the terminal can do, found once at the start: its terminfo entry, COLORTERM,
// the locale's character set, and the replies to one round of queries (cursor
// position, palette colours, synchronized output, kitty keyboard protocol, device
// attributes) read within a short time-out.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/VtRenderer.h"

namespace oxu::platform::terminal {

// The replies found in the bytes a terminal sent back.
struct QueryReplies {
    std::optional<std::pair<int, int>> cursor;           // row, column from 1
    std::array<std::optional<std::string>, 17> palette;  // colour specs, e.g. "rgb:0000/0000/aaaa"
    std::optional<bool> synchronizedOutput;              // DEC mode 2026 known (and usable)
    bool kittyKeyboard = false;
    bool deviceAttributes = false;  // the reply that ends the round came
    std::string otherBytes;         // bytes that were no reply: keys typed meanwhile
};

// The query that the replies answer, as one write.
std::string capabilityQuery();
// Sorts what the terminal sent into replies and other bytes. An unfinished sequence at
// the end is left out and its length returned in `unfinished`, unless `final`.
QueryReplies parseReplies(std::string_view bytes, bool final, std::size_t* unfinished = nullptr);

// What the terminfo entry and the environment say.
struct TerminalDescription {
    std::optional<int> colours;  // nothing: no terminfo entry

    bool directColour = false;
    bool backgroundColourErase = false;
    bool utf8 = false;
};

// Reads the terminfo entry of `term` (may be empty) and the environment's COLORTERM and
// locale.
TerminalDescription describeTerminal(const char* term, const char* colorTerm);

struct TerminalCaps {
    RendererOptions renderer;
    bool kittyKeyboard = false;
    int columns = 80;
    int rows = 25;
    std::optional<std::pair<int, int>> cursor;  // row, column from 1
    // Palette mode: the user's colours 0-16 as the terminal reported them, to put back.
    std::array<std::optional<std::string>, 17> savedPalette;
    std::string typedBytes;  // input that came with the replies
    bool answered = false;   // the terminal answered the round of queries
};

// Chooses the colour mode and the renderer's options from the description and replies.
TerminalCaps decideCaps(const TerminalDescription& description, const QueryReplies& replies,
                        std::optional<ColourMode> forced);

// The whole detection on terminal `fd`, already in raw mode: sends the query and
// waits at most `timeout` for the replies. The environment variable
// OXU_TERMINAL_COLOURS (palette, direct, 256, 16, monochrome) forces a colour mode.
TerminalCaps detectCaps(int fd, std::chrono::milliseconds timeout);

std::optional<ColourMode> colourModeFromName(std::string_view name);

}  // namespace oxu::platform::terminal
