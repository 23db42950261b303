// The terminal's description and the start's round of questions asked of the terminal
// itself: the reading side of what TerminalCaps decides.
#pragma once

#include <chrono>

#include "platform/terminal/TerminalCaps.h"

namespace oxu::platform::terminal {

class TerminalSignals;

// Reads the terminfo entry of `term` (may be empty) and the environment's COLORTERM and
// locale; the sizes are left unknown.
TerminalDescription describeTerminal(const char* term, const char* colorTerm);

// The round on terminal `fd`, already in raw mode, whose window is to show `screen`:
// sends the questions, waits at most `timeout` for the replies (less when an ending
// signal comes: `signals` notes it, and its pipe wakes the wait; nullptr: none) and gives
// back at once what the round changed, but for the window's growing, which the end gives
// back. Meanwhile the signal handlers' restore bytes give it back; the replies that have
// not come by the round's end are left owed (TerminalSignals::expectReplies). The
// environment variable OXU_TERMINAL_COLOURS (palette, direct, 256, 16, monochrome)
// forces a colour mode; OXU_TERMINAL_PIXELS (auto, kitty, sixel, off) chooses whether
// the screen is drawn as an image (see PixelMode).
TerminalCaps probeTerminal(int fd, TerminalSize screen, std::chrono::milliseconds timeout,
                           TerminalSignals* signals);

}  // namespace oxu::platform::terminal
