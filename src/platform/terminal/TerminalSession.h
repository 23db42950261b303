// A run on a terminal as the bytes it is sent over the run's life, made from the
// display's snapshots: the give-back of the palette entry the start's round probed, the
// opening modes, each update, the hand-back of the last screen in the terminal's own
// colours, the terminal's palette, modes and cursor as they were, and the same end
// prepared for the signal handlers. Pure: the terminal machine writes what it returns,
// and the recorder's cast holds the same bytes in the same order.
#pragma once

#include <string>

#include "platform/ScreenSnapshot.h"
#include "platform/terminal/TerminalCaps.h"
#include "platform/terminal/VtRenderer.h"

namespace oxu::platform::terminal {

class TerminalSession {
  public:
    explicit TerminalSession(const TerminalCaps& caps);

    // The give-back after the start's round, whatever it found: the probed entry's
    // colour as reported, or its reset where the terminal reported none; nothing on the
    // Linux console, whose palette the round does not touch.
    static std::string probeGiveBack(const TerminalDescription& description,
                                     const QueryReplies& replies);

    // The opening: no autowrap (a glyph drawn too wide cannot wrap the row), and Esc as
    // an unambiguous sequence where the terminal has the kitty keyboard protocol.
    std::string start() const;
    // After a stop and continue, which gave the terminal back: the opening again, and
    // the next update draws everything, as what the terminal shows is unknown.
    std::string resume();
    // The terminal has a new size: the next update draws everything.
    void resize(int columns, int rows);

    // The bytes that bring the terminal from what it shows to `screen`.
    std::string update(const ScreenSnapshot& screen);
    // The normal end: `screen` handed back (nothing: the display shows no text) with the
    // cursor shown, then the terminal's palette, attributes, modes and cursor back.
    std::string end(const ScreenSnapshot* screen);
    // The end of a run that a signal cut short, with the screen as it stands: the normal
    // end, then the cursor on a fresh line at the bottom, so that what the shell writes
    // next comes below the picture rather than across it.
    std::string endBySignal(const ScreenSnapshot* screen);
    // The same end for the signal handlers, fixed at the start (the screen as the
    // terminal shows it already): it may follow a write cut short inside a synchronized
    // update, which it ends first.
    const std::string& interruptedEnd() const { return interruptedEnd_; }

  private:
    // The palette, attributes and modes back; the cursor shown unless it shows already.
    std::string closing(bool cursorShown) const;
    // The cursor to the start of a fresh line at the terminal's bottom.
    static std::string belowScreen();

    TerminalCaps caps_;
    VtRenderer renderer_;
    std::string interruptedEnd_;
};

}  // namespace oxu::platform::terminal
